#include "collector.h"

// Commands the shell already calls but whose work is built with their own areas. Until then each
// does nothing, and every menu entry or button that would reach it stays disabled; the file
// shrinks as the areas define them.

void CCollector::OnList()
{
}

void CCollector::OnThumb()
{
}
