#pragma once

#include <QColor>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// The one place through which the program runs modal boxes and asks the platform's file, folder
// and colour choosers. Production code gets the real dialogs; a test installs hooks that answer
// at once, so no test waits on a window that nobody will close.
class CModalSeam
{
public:
    struct Hooks {
        // Runs a dialog that is ready to be shown and returns what exec() would return.
        std::function<int(QDialog* dialog)> exec;
        std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter)>
            openFile;
        std::function<QStringList(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter)>
            openFiles;
        std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter)>
            saveFile;
        std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                              QFileDialog::Options options)>
            folder;
        std::function<QColor(const QColor& initial, QWidget* parent, const QString& title)> color;
    };

    // The hooks in force; an empty hook means the real dialog. Tests assign and reset them.
    static Hooks& hooks();
    static void resetHooks();

    static int exec(QDialog* dialog);
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter = QString(),
                                   QFileDialog::Options options = QFileDialog::Options());
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter = QString(),
                                        QFileDialog::Options options = QFileDialog::Options());
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter = QString(),
                                   QFileDialog::Options options = QFileDialog::Options());
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                        QFileDialog::Options options = QFileDialog::ShowDirsOnly);
    static QColor getColor(const QColor& initial, QWidget* parent, const QString& title = QString());
};
