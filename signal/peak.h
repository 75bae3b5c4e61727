#pragma once

/// One extreme of a maximum-frequency envelope: a systolic maximum or a diastolic trough.
struct Peak {
    int index = 0;      ///< envelope sample
    float value = 0.0f; ///< envelope value there (Hz)
    bool isMax = false;
};
