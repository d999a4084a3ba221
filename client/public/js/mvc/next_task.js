// Resolves on a later task, so that the window draws and answers input
// between two slices of long work.
export function nextTask() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
