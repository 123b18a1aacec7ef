/*
 * Fills the lookup tables that let content refer to user interface code by text: a type name leads
 * to a C++ class, and a class with a method name leads to a member function. One function does it
 * in sequence. The engine's canvas types go in first, then the game's asset, record and component
 * types, then the click handlers. The text keys are written out by hand beside each type or
 * method, so nothing ties them to the C++ spelling.
 */
#include "ui/ButtonSound.h"
#include "ui/UIAppear.h"
#include "ui/UiTypes.h"

#include "engine/scene/Reflection.h"
#include "engine/ui/CanvasTypes.h"
#include "engine/ui/UIMethods.h"
#include "ui/FailedView.h"
#include "ui/Gauge.h"
#include "ui/InGameView.h"
#include "ui/InstructionSign.h"
#include "ui/LevelGauge.h"
#include "ui/MenuView.h"
#include "ui/MessageView.h"
#include "ui/PopUp.h"
#include "ui/SafeAreaRectTransform.h"
#include "ui/SettingsButton.h"
#include "ui/SettingsPopUp.h"
#include "ui/SettingsView.h"
#include "ui/StateToViewLink.h"
#include "ui/SuccessView.h"
#include "ui/ToggleButton.h"
#include "ui/UIBouncingScale.h"
#include "ui/UIManager.h"
#include "ui/UIParticleTargetFollow.h"
#include "ui/UIView.h"
#include "ui/ViewIds.h"

// A new component, asset or record type needs its own line here, and a method that a button should
// call needs a further line in the handler list below.
void RegisterUiTypes()
{
    using namespace Vexa::UI;
    engine::RegisterCanvasTypes();

    engine::TypeRegistry& r = engine::TypeRegistry::Get();
    // The view id list goes in as an asset and the state-to-view link as a record, while
    // everything in the list after them is a component placed on scene objects.
    r.RegisterAsset<ViewIds>("ViewIds");
    r.RegisterRecord<StateToViewLink>("StateToViewLink");

    r.RegisterComponent<UIManager>("UIManager");
    r.RegisterComponent<UIView>("UIView");
    r.RegisterComponent<MenuView>("MenuView");
    r.RegisterComponent<InGameView>("InGameView");
    // The leading `::` looks the class up at global scope, so the using directive above cannot
    // make the name mean something in `Vexa::UI`.
    r.RegisterComponent<::LevelGauge>("LevelGauge");
    r.RegisterComponent<SuccessView>("SuccessView");
    r.RegisterComponent<FailedView>("FailedView");
    r.RegisterComponent<PopUp>("PopUp");
    r.RegisterComponent<SettingsPopUp>("SettingsPopUp");
    r.RegisterComponent<MessageView>("MessageView");
    r.RegisterComponent<SettingsView>("SettingsView");
    r.RegisterComponent<SettingsButton>("SettingsButton");
    r.RegisterComponent<ToggleButton>("ToggleButton");
    r.RegisterComponent<ButtonSound>("ButtonSound");
    r.RegisterComponent<UIAppear>("UIAppear");
    r.RegisterComponent<SafeAreaRectTransform>("SafeAreaRectTransform");
    r.RegisterComponent<UIBouncingScale>("UIBouncingScale");
    r.RegisterComponent<UIParticleTargetFollow>("UIParticleTargetFollow");
    r.RegisterComponent<InstructionSign>("InstructionSign");
    r.RegisterComponent<Gauge>("Gauge");

    // The handlers that content binds to button clicks ({"Target": ..., "Method": ...}).
    using engine::UIMethods;
    UIMethods::Register<MenuView>("OnLaunchGameButtonClicked", &MenuView::OnLaunchGameButtonClicked);
    UIMethods::Register<SuccessView>("OnNextLevelButtonClick", &SuccessView::OnNextLevelButtonClick);
    UIMethods::Register<FailedView>("OnRetryGameButtonClicked", &FailedView::OnRetryGameButtonClicked);
    // The text key is matched as spelled, so it has to stay the same as the method name that
    // content carries.
    UIMethods::Register<PopUp>("OnCloseButtonCliked", &PopUp::OnCloseButtonCliked);
    UIMethods::Register<SettingsPopUp>("OnContactSupportClicked", &SettingsPopUp::OnContactSupportClicked);
    UIMethods::Register<SettingsPopUp>("OnRemoveConsentClicked", &SettingsPopUp::OnRemoveConsentClicked);
    UIMethods::Register<SettingsButton>("OnSettingsButtonClicked", &SettingsButton::OnSettingsButtonClicked);
    UIMethods::Register<UIManager>("CloseCurrentView", &UIManager::CloseCurrentView);
    UIMethods::Register<ToggleButton>("Toggle", &ToggleButton::Toggle);
    UIMethods::Register<InstructionSign>("Show", &InstructionSign::Show);
    UIMethods::Register<InstructionSign>("Hide", &InstructionSign::Hide);
    UIMethods::Register<Gauge>("Reset", &Gauge::Reset);
    // `Close` is virtual, so a call through this member pointer runs the override of the view's
    // actual class.
    UIMethods::Register<UIView>("Close", &UIView::Close);
}
