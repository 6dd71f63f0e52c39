#pragma once

#include <QMainWindow>

#include <functional>

class CCollector;

// The top window. It keeps the main window widget as large as its content area; the tool bar
// and menu bar are filled by that widget.
class ZR : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the main window widget; tests pass a factory that builds a subclass of it.
    using CollectorFactory = std::function<CCollector*(ZR* top)>;

    explicit ZR(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                const CollectorFactory& factory = CollectorFactory());
    ~ZR() override;

    CCollector* collector = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

// Gives the native window the platform's own full-screen button. Only one platform has such a
// button; elsewhere the window manager's controls serve and this does nothing.
void setFullScreenIcon(void* view);
