#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

// The start-up window: a banner and one status line on yellow.
class Tsplashf : public QWidget
{
    Q_OBJECT
public:
    explicit Tsplashf(QWidget* parent = nullptr);
    void setStatusText(const QString& text);
    QString statusText() const;

    QLabel* lblstate; // child

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
