#include "app/window/window_session.h"

#include "app/window/form1.h"

namespace dupereap {

void WindowSession::Apply(TForm1& form) {
  form.SetErasureMode(session_.Mode());
  if (session_.Jobs() > 0) form.SetJobs(session_.Jobs());
  form.SetRunStartCheck(session_.CheckBeforeEachRun());
}

}  // namespace dupereap
