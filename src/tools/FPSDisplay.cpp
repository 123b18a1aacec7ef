#include "tools/FPSDisplay.h"

#include "engine/render/Gui.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"

#include <cstdio>

namespace Vexa::Tools::Monitoring
{
    void FPSDisplay::Update()
    {
        deltaTime += (engine::Time::UnscaledDeltaTime() - deltaTime) * c_Smoothing;
    }

    void FPSDisplay::OnGUI()
    {
        const int width = engine::Screen::Width();
        const int height = engine::Screen::Height();
        const int size = FontSizeFor(height);
        engine::GuiStyle style;
        style.Alignment = engine::TextAlignment::TopLeft;
        style.FontSize = size;
        style.TextColor = m_color;
        engine::Gui::Label(engine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(size)),
                           FormatText(deltaTime), style);
    }

    void FPSDisplay::OnEnable()
    {
        m_guiHandler = engine::Gui::AddHandler([this] { OnGUI(); });
    }

    void FPSDisplay::OnDisable()
    {
        engine::Gui::RemoveHandler(m_guiHandler);
        m_guiHandler = 0;
    }

    std::string FPSDisplay::FormatText(float smoothedDeltaTime)
    {
        const double msec = static_cast<double>(smoothedDeltaTime) * 1000.0;
        const double fps = 1.0 / static_cast<double>(smoothedDeltaTime);
        // printf formats in the process's numeric locale, and the game never sets one, so this is
        // the C locale's format (a point before the decimal) on every machine. Taking the user's
        // locale would also change how content and input scripts read their numbers.
        char text[64];
        std::snprintf(text, sizeof text, "%.1f ms (%.0f fps)", msec, fps);
        return text;
    }

    int FPSDisplay::FontSizeFor(int screenHeight)
    {
        return (screenHeight * 2) / 75;
    }
}
