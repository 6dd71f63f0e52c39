/*
 * Each wrapper calls the matching hook when one is set and otherwise opens the real Qt dialog,
 * passing the options on. The hooks live in one function-local static shared by every caller, and
 * resetHooks empties them all. The file-chooser hooks receive no options; the folder hook does.
 */
#include "modalseam.h"

#include <QColorDialog>
#include <QDialog>

CModalSeam::Hooks& CModalSeam::hooks()
{
    // Built on first use and shared program-wide, so hooks a test assigns stay in force until
    // reset.
    static Hooks current;
    return current;
}

void CModalSeam::resetHooks()
{
    // A default Hooks holds only empty std::functions, so every call falls back to the real
    // dialog.
    hooks() = Hooks();
}

int CModalSeam::exec(QDialog* dialog)
{
    if (hooks().exec)
        return hooks().exec(dialog);
    return dialog->exec();
}

QString CModalSeam::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter, QFileDialog::Options options)
{
    if (hooks().openFile)
        return hooks().openFile(parent, caption, dir, filter);
    // The selected-filter argument is null, so the chosen filter is not reported back.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, nullptr, options);
}

QStringList CModalSeam::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter, QFileDialog::Options options)
{
    if (hooks().openFiles)
        return hooks().openFiles(parent, caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter, nullptr, options);
}

QString CModalSeam::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter, QFileDialog::Options options)
{
    if (hooks().saveFile)
        return hooks().saveFile(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, options);
}

QString CModalSeam::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                         QFileDialog::Options options)
{
    if (hooks().folder)
        return hooks().folder(parent, caption, dir, options);
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

QColor CModalSeam::getColor(const QColor& initial, QWidget* parent, const QString& title)
{
    if (hooks().color)
        return hooks().color(initial, parent, title);
    return QColorDialog::getColor(initial, parent, title);
}
