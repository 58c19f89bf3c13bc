// The handle of a laid-out text that lines and frames hold, without the
// layout engine's headers.
#pragma once

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoLayoutLine PangoLayoutLine;

namespace vct::layout {

// A layout, the colour of its text where no attribute gives one, and the
// smallest and largest size of its fonts. Copies share the layout.
class Layout {
public:
    Layout() = default;
    // Takes over the reference.
    Layout(PangoLayout* layout, const double* foreground, double smallestSize = 12, double largestSize = 12);
    Layout(const Layout& other);
    Layout& operator=(const Layout& other);
    ~Layout();

    PangoLayout* get() const { return m_layout; }
    const double* foreground() const { return m_foreground; }
    double smallestSize() const { return m_smallestSize; }
    double largestSize() const { return m_largestSize; }

private:
    PangoLayout* m_layout = nullptr;
    double m_foreground[4] = {0, 0, 0, 1};
    double m_smallestSize = 12;
    double m_largestSize = 12;
};

} // namespace vct::layout
