#pragma once

#include "hostdialog.h"

class CAppSettings;
class CDataFile;
class CFormulaDlg;

// The window of the formula dialog; it ends only through OK, Cancel or its close button.
class CFormulaDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CFormulaDlgWin(CDataFile* file, CAppSettings* settings, int fieldIndex, QWidget* parent);

    CFormulaDlg* formulaDlg;
};
