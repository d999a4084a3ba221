// The one way a failure reaches the user outside the messages pages draw
// themselves: a dismissable red message in the shell's flash container. The
// router reports a failing page action, the behaviour application a failing
// behaviour action, and `watchForFailures` whatever else escapes (an event
// handler's rejected promise). Each failure is reported once, and also goes
// to the developer log.
import { flash } from "slabkit";

const TAG = "[application]";
const MAX_SHOWN = 3;
const reported = new WeakSet();

function messageOf(error) {
  return error?.message || String(error);
}

// True the first time an error object is seen; other values count every time.
function firstReport(error) {
  if (error === null || (typeof error !== "object" && typeof error !== "function")) return true;
  if (reported.has(error)) return false;
  reported.add(error);
  return true;
}

function container() {
  return document.getElementById("flash-container");
}

function wireDismiss(slot) {
  if (slot.dataset.dismissWired) return;
  slot.dataset.dismissWired = "1";
  slot.addEventListener("click", (event) => {
    const button =
      event.target instanceof Element ? event.target.closest("[data-dismiss-flash]") : null;
    if (button && slot.contains(button)) button.closest(".sk-flash")?.remove();
  });
}

export function reportFailure(error) {
  if (!firstReport(error)) return;
  console.error(TAG, "action failed:", messageOf(error));
  const slot = container();
  if (!slot) return;
  wireDismiss(slot);
  slot.insertAdjacentHTML(
    "beforeend",
    flash(`Something went wrong: ${messageOf(error)}`, "error", { dismissable: true }),
  );
  slot.lastElementChild?.setAttribute("data-failure", "");
  const shown = slot.querySelectorAll("[data-failure]");
  for (let i = 0; i < shown.length - MAX_SHOWN; i++) shown[i].remove();
}

// Removes the failure messages shown so far (a new page starts clean).
export function clearFailures() {
  for (const message of container()?.querySelectorAll("[data-failure]") ?? []) message.remove();
}

// Reports errors and rejections that nothing else handled. Events without an
// error object (resource and observer notices) are left to the log.
export function watchForFailures(target = window) {
  target.addEventListener("unhandledrejection", (event) => {
    if (event.reason != null) reportFailure(event.reason);
  });
  target.addEventListener("error", (event) => {
    if (event.error != null) reportFailure(event.error);
  });
}
