#pragma once

#include "ui/Theme.h"

#include <QWidget>

// The translucent material behind a surface. Without a compositor to blur what lies behind, each material
// is drawn as its usual tint for the scheme it sits in.
class ContentVisualEffectView : public QWidget {
    Q_OBJECT
public:
    enum class Material { titleBar = 3, menu = 5, sidebar = 7, hudWindow = 13, underWindowBackground = 21 };
    enum class BlendingMode { behindWindow = 0, withinWindow = 1 };

    ContentVisualEffectView(Material material, BlendingMode blendingMode, QWidget* parent = nullptr);

    Material material() const { return material_; }
    BlendingMode blendingMode() const { return blendingMode_; }
    void setMaterial(Material material, BlendingMode blendingMode);

    static QColor tint(Material material, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material material_;
    BlendingMode blendingMode_;
};
