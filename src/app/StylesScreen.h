#pragma once

#include <functional>

class QWidget;

// The Styles screen on the program's shared services, with the API key sheet it asks for.
namespace StylesScreen {

QWidget* make(QWidget* parent, std::function<void()> onBack = {});

} // namespace StylesScreen
