#pragma once

#include <functional>

class AppServices;
class ModesViewModel;
class QWidget;

// The Styles screen on the program's services and the user's modes, with the API key sheet it asks for.
namespace StylesScreen {

QWidget* make(const AppServices& services, ModesViewModel& modes, QWidget* parent,
              std::function<void()> onBack = {});

} // namespace StylesScreen
