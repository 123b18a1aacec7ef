#pragma once

// Shared set-up of the user interface tests: a headless engine over the game's content folder, an
// in-memory preference store made current, a log capture, the core's and the UI's registered
// types, the state and save managers, and a canvas at the reference resolution. Helpers build
// views in code the way the screen prefabs are built and press the pointer through the engine's
// input queue.

#include "core/CoreTypes.h"
#include "core/support/CoreTestSupport.h"
#include "core/SaveManager.h"
#include "core/StateManager.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UIGroup.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UrlOpener.h"
#include "ui/UIManager.h"
#include "ui/UIView.h"
#include "ui/UiTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace uitest
{
    using coretest::SetFields;
    using coretest::TempFolder;

    constexpr float c_Frame = 1.0f / 60.0f;

    /// A view that records what happens to it, in order ("open", "close", "opened", "closed").
    class ProbeView : public Vexa::UI::UIView
    {
    public:
        void Open(const Vexa::UI::ViewParameters& parameters) override
        {
            Events.push_back("open");
            UIView::Open(parameters);
        }
        void Close() override
        {
            Events.push_back("close");
            UIView::Close();
        }
        void OpenComplete() override
        {
            Events.push_back("opened");
            UIView::OpenComplete();
        }
        void CloseComplete() override
        {
            Events.push_back("closed");
            UIView::CloseComplete();
        }
        int Count(const std::string& event) const
        {
            int n = 0;
            for (const std::string& e : Events)
                n += e == event ? 1 : 0;
            return n;
        }
        float Alpha() const { return GetComponent<engine::UIGroup>()->GetAlpha(); }

        std::vector<std::string> Events;
    };

    class UiTest : public ::testing::Test
    {
    protected:
        UiTest() : m_store(engine::PreferenceStore::OpenInMemory())
        {
            engine::Screen::Reset();
            RegisterCoreTypes();
            RegisterUiTypes();
            engine::TypeRegistry::Get().RegisterComponent<ProbeView>("ProbeView");
            engine::Prefs::SetStore(&m_store);
            UseContent(SPELLSLING_CONTENT_DIR);
            // The store already carries this build's save version, so the save manager's check
            // before the first frame keeps what a test stores.
            m_store.SetString("v", "1.0");
            m_states = GetScene().CreateGameObject("StateManager")->AddComponent<Vexa::Core::StateManager>();
            m_save = GetScene().CreateGameObject("SaveManager")->AddComponent<Vexa::Core::SaveManager>();
            m_canvasObject = GetScene().CreateGameObject("Canvas");
            m_canvas = m_canvasObject->AddComponent<engine::Canvas>();
            m_states->OnStateChanged.Subscribe([this](const std::string& id) { m_stateChanges.push_back(id); });
            engine::UrlOpener::SetBackend([this](const std::string& url) {
                m_openedUrls.push_back(url);
                return true;
            });
        }
        ~UiTest() override
        {
            engine::UrlOpener::SetBackend(nullptr);
            engine::Prefs::SetStore(nullptr);
            engine::ContentLibrary::SetCurrent(nullptr);
            engine::Screen::Reset();
            engine::Time::SetTimeScale(1.0f);
        }

        void UseContent(const std::filesystem::path& folder)
        {
            m_library = std::make_unique<engine::ContentLibrary>(folder.string());
            engine::ContentLibrary::SetCurrent(m_library.get());
        }

        engine::Scene& GetScene() { return m_engine.GetScene(); }

        /// A full-screen view below the canvas, as the screen prefabs build them: a stretched layout
        /// rectangle and a UI group beside the view. Created inactive, so the caller can set fields
        /// before its creation step runs on `Wake`.
        template <class T = ProbeView>
        T* AddView(const std::string& id, engine::GameObject* parent = nullptr)
        {
            engine::GameObject* go = GetScene().CreateGameObject(id + "View", &(parent ? parent : m_canvasObject)->GetTransform());
            go->SetActive(false);
            go->AddComponent<engine::RectTransform>()->SetStretch();
            go->AddComponent<engine::UIGroup>();
            T* view = go->AddComponent<T>();
            view->SetId(id);
            return view;
        }

        /// Runs the creation step of an object built inactive (a view hides itself again at once).
        static void Wake(engine::Component& c) { c.GetGameObject().SetActive(true); }

        /// A child with a fixed layout rectangle centred at `position` from its parent's centre.
        engine::GameObject* AddRect(const std::string& name, engine::GameObject* parent, const engine::Vector2& size,
                                    const engine::Vector2& position = engine::Vector2(0.0f))
        {
            engine::GameObject* go = GetScene().CreateGameObject(name, &parent->GetTransform());
            go->AddComponent<engine::RectTransform>()->SetFixed(engine::Vector2(0.5f), size, position);
            return go;
        }

        /// A button with an image, bound to `method` of a component on `target`.
        engine::Button* AddButton(const std::string& name, engine::GameObject* parent, engine::GameObject& target,
                                  const std::string& method, const engine::Vector2& position = engine::Vector2(0.0f))
        {
            engine::GameObject* go = AddRect(name, parent, engine::Vector2(300, 120), position);
            go->AddComponent<engine::Image>();
            auto* button = go->AddComponent<engine::Button>();
            button->AddBinding(target, method);
            return button;
        }

        /// The view manager on the canvas, linked to the four game states.
        Vexa::UI::UIManager* AddManager(std::vector<Vexa::UI::StateToViewLink> links = DefaultLinks())
        {
            engine::GameObject* go = GetScene().CreateGameObject("UIManager");
            go->SetActive(false);
            auto* manager = go->AddComponent<Vexa::UI::UIManager>();
            manager->SetTargetCanvas(m_canvas);
            manager->SetAutolinkedViews(std::move(links));
            go->SetActive(true);
            return manager;
        }

        static std::vector<Vexa::UI::StateToViewLink> DefaultLinks()
        {
            return {{"menu", "menu"}, {"game", "game"}, {"success", "success"}, {"failed", "failed"}};
        }

        void Frames(int count) { m_engine.RunFrames(count, c_Frame); }

        /// Enters `state` and runs frames until `view` has been opened (the previous view's close
        /// and the hand-over take a little over half a second).
        void Enter(const std::string& state, const Vexa::UI::UIView& view)
        {
            m_states->ChangeState(state);
            for (int i = 0; i < 120 && !view.IsOpened(); ++i)
                Frames(1);
            ASSERT_TRUE(view.IsOpened()) << state;
        }

        /// The centre of a control on screen (as of the last layout).
        static engine::Vector2 CentreOf(const engine::Component& c)
        {
            return c.GetGameObject().GetComponent<engine::RectTransform>()->GetScreenRect().Center();
        }

        /// Presses and releases at the centre of `c`, one frame each.
        void ClickOn(const engine::Component& c)
        {
            m_engine.GetSystem<engine::UISystem>().UpdateLayout();
            const engine::Vector2 point = CentreOf(c);
            engine::Input::QueuePress(point);
            Frames(1);
            engine::Input::QueueRelease(point);
            Frames(1);
        }

        engine::LogCapture m_log;
        engine::Engine m_engine;
        engine::PreferenceStore m_store;
        std::unique_ptr<engine::ContentLibrary> m_library;
        Vexa::Core::StateManager* m_states = nullptr;
        Vexa::Core::SaveManager* m_save = nullptr;
        engine::GameObject* m_canvasObject = nullptr;
        engine::Canvas* m_canvas = nullptr;
        std::vector<std::string> m_stateChanges;
        std::vector<std::string> m_openedUrls;
    };
}
