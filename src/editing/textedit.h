#pragma once

#include <QPlainTextEdit>

class CDataFile;

// Editor of Text fields: plain text with the mass-edit mark, and a drop target for files, which it
// either copies into the collection's "custom-files" folder and links as "custom-files:///name",
// or links where they lie by their "file:///" address.
class CTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // modifierFlag: the entry form's Control flag (may be null for samples); file: the open collection.
    CTextEdit(bool* modifierFlag, QWidget* parent, CDataFile* file);

    // Undoes the marking that putting a loaded text into the editor caused.
    void ready();
    // Whether one dropped local file is copied (true) or linked; asks when the settings say so.
    // Closing the question sets cancelled.
    bool qIsCopy(bool& cancelled);
    // The collection's folder of attached files, ending in "/".
    QString attachedFilesFolder() const;

    static const QString copiedPrefix; // "custom-files:///"

public slots:
    void slotEditText();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString tr_(const QString& text) const;
    void showError(const QString& message, const QString& name) const;

    bool* modifier;
    CDataFile* file;
};
