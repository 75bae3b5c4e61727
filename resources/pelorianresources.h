#pragma once

/// Registers the compiled-in images (":/images/..."), sounds (":/sounds/...") and the
/// style sheet (":/stylesheets/main.css"). The resources live in a static library, so a
/// program or test calls this once before it loads any of them; calling it again is harmless.
void initPelorianResources();
