// The window classes of the layer's own windows (the form, the panel, the
// gauge), all served by the controls' one window procedure.
#pragma once

namespace dupereap::vcl {

inline constexpr const wchar_t* kFormClass = L"DupereapForm";
inline constexpr const wchar_t* kPanelClass = L"DupereapPanel";
inline constexpr const wchar_t* kGaugeClass = L"DupereapGauge";

// Registers the classes once per process.
void RegisterWindowClasses();

}  // namespace dupereap::vcl
