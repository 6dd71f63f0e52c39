#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTEPageItemHandle;
class QPainter;

// The page canvas of the structure editor: one entry page drawn as the 8-pixel grid that field
// boxes snap to. Mouse moves, presses and double clicks fall through to the editor, which owns
// selection and dragging.
class CTEPage : public QWidget
{
    Q_OBJECT
public:
    explicit CTEPage(QWidget* parent);

    // Colour of the grid lines.
    static const QColor gridColor;
    static constexpr int gridStep = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// One box on the canvas: the title box or the editor box of a field. An editor box shows a picture
// of the real field editor of the field's type, rendered once per type change and once per
// resize, so that a page full of boxes repaints from pictures only.
class CTEPageItem : public QWidget
{
    Q_OBJECT
public:
    CTEPageItem(QWidget* parent, CAppSettings* settings, CDataFile* collection, bool isTitle);
    ~CTEPageItem() override;

    int entryType = -1;
    bool isTitle;
    // Around the box on its parent, places 0 to 7 clockwise from the top-left corner.
    QPointer<CTEPageItemHandle> handles[8];
    bool selected = false;
    QString title;
    QString fieldId;
    // Owned; never shown. None for the types that have no editor of their own.
    QWidget* sampleWidget = nullptr;
    QImage picture;
    // Declarations put into the sample's style sheet where the theme leaves room for a field's
    // own font and colour.
    QString styleText;
    QColor color;
    int alignment = 0;
    bool defaultColor = false;
    CAppSettings* settings;
    CDataFile* collection;

    void setType(int type);
    QWidget* createWidgetFromType(int type);
    void deleteWidgetByType(QWidget* widget, int type);
    static QImage genWidgetPreview(QWidget* widget, int type);
    void setSelected(bool selected);
    void setItemShown(bool shown);
    // Puts the handles around the box's present geometry. Hides QWidget's layout hint of the same
    // name, which the canvas boxes never use.
    void updateGeometry();
    void drawItem(QPainter* painter, bool drawFrame, bool fillTitle);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the sample editors write when they think the user changed them; nobody reads it.
    bool sampleModified = false;
};

// One of the eight squares around a selected box; dragging it resizes the box on the grid.
class CTEPageItemHandle : public QWidget
{
    Q_OBJECT
public:
    enum Type {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Right = 3,
        BottomRight = 4,
        Bottom = 5,
        BottomLeft = 6,
        Left = 7
    };

    CTEPageItemHandle(QWidget* target, Type place);

    int stepX = 8;
    int stepY = 8;
    QWidget* target;
    Type place;
    QPoint pressPoint;
    QRect trackGeometry;
    QRect pressGeometry;
    bool active = true;

    static constexpr int side = 8;

    void updateCursor();
    void setActive(bool active);
    void trySetGeometry(QWidget* target, int x, int y, int w, int h);
    void tryResize(QWidget* target, int w, int h);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The resize for the pointer at (x, y) in canvas coordinates.
    void resizeTo(int x, int y);
};

// A font stored in a field's style keys; nothing stored gives no family, which the style text
// turns into the default font.
QFont fieldStyleFont(const QString& stored);

// Gives every pixel of a 32-bit picture the same alpha, keeping its colour.
void setImageTransparency(QImage& image, int alpha);
