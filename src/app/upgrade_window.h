#pragma once

#include <QWidget>

class QProgressBar;

namespace velmora {

// Shown on top of everything while a new program version is being installed.
class Tupgradef : public QWidget
{
    Q_OBJECT
public:
    explicit Tupgradef(QWidget* parent = nullptr);
    void setProgress(int percent);
    int progress() const;

    QProgressBar* pbupgrade; // child
};

} // namespace velmora
