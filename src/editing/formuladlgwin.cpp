/*
 * Creates the formula window and then builds its formula content inside the set-up host window.
 */
#include "formuladlgwin.h"

#include "appstyle.h"
#include "formuladlg.h"

CFormulaDlgWin::CFormulaDlgWin(CDataFile* file, CAppSettings* settings, int fieldIndex, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    formulaDlg = new CFormulaDlg(file, settings, fieldIndex, this);
}
