// The HUD's component types and button actions.
#include "ui/HudComponents.h"

#include "engine/ComponentRegistry.h"
#include "engine/render/Button.h"
#include "ui/BatterySaverScript.h"
#include "ui/ExitButton.h"
#include "ui/FullVersionLink.h"
#include "ui/InnerImageScript.h"
#include "ui/LevelNumberScript.h"
#include "ui/MenuButton.h"
#include "ui/MuteButton.h"
#include "ui/MuteButtonMusic.h"
#include "ui/NextLevelButton.h"
#include "ui/NextLevelButtonOLD.h"
#include "ui/OstrelLink.h"
#include "ui/PrevLevelButtonOLD.h"
#include "ui/PreviousLevelButton.h"
#include "ui/RestartButton.h"
#include "ui/StagingSwitchButton.h"
#include "ui/UIScript.h"

void RegisterHudComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<UIScript>();
  registry.Register<InnerImageScript>();
  registry.Register<MenuButton>();
  registry.Register<RestartButton>();
  registry.Register<MuteButton>();
  registry.Register<MuteButtonMusic>();
  registry.Register<ExitButton>();
  registry.Register<NextLevelButton>();
  registry.Register<PreviousLevelButton>();
  registry.Register<NextLevelButtonOLD>();
  registry.Register<PrevLevelButtonOLD>();
  registry.Register<LevelNumberScript>();
  registry.Register<StagingSwitchButton>();
  registry.Register<BatterySaverScript>();
  registry.Register<FullVersionLink>();
  registry.Register<OstrelLink>();

  using engine::ButtonActions;
  ButtonActions::Register<MenuButton>("ToggleMenu", &MenuButton::ToggleMenu);
  ButtonActions::Register<RestartButton>("RestartKlocki", &RestartButton::RestartKlocki);
  ButtonActions::Register<MuteButton>("ToggleMute", &MuteButton::ToggleMute);
  ButtonActions::Register<MuteButtonMusic>("ToggleMute", &MuteButtonMusic::ToggleMute);
  ButtonActions::Register<ExitButton>("ExitGame", &ExitButton::ExitGame);
  ButtonActions::Register<NextLevelButton>("GoToNextLevel", &NextLevelButton::GoToNextLevel);
  ButtonActions::Register<PreviousLevelButton>("GoToPreviousLevel", &PreviousLevelButton::GoToPreviousLevel);
  ButtonActions::Register<NextLevelButtonOLD>("NextLevel", &NextLevelButtonOLD::NextLevel);
  ButtonActions::Register<PrevLevelButtonOLD>("PrevLevel", &PrevLevelButtonOLD::PrevLevel);
  ButtonActions::Register<StagingSwitchButton>("SwitchStaging", &StagingSwitchButton::SwitchStaging);
  ButtonActions::Register<BatterySaverScript>("ToggleBatterySave", &BatterySaverScript::ToggleBatterySave);
  ButtonActions::Register<FullVersionLink>("Open", &FullVersionLink::Open);
  ButtonActions::Register<OstrelLink>("Open", &OstrelLink::Open);
}
