#pragma once
// The real message dialog: a modal box centred on the screen with the buttons and
// results of its type.

#include "core/message_dialogs.h"

namespace velmora {

class WidgetMessageDialogs : public MessageDialogs
{
public:
    int ShowMessageDialog(const QString& caption, int type, const QString& text) override;
    void openFolder(const QString& path) override;
};

} // namespace velmora
