#include "collector.h"

// Commands that change what a collection is rather than what it holds: its structure, default
// values, categories, password, attached files and language.
