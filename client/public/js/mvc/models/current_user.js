// The id of the signed-in user as stored at sign-in under "tvn_user"; 1 when
// absent or unreadable. Only new budgets carry it.
export function currentUserId() {
  try {
    const user = JSON.parse(globalThis.localStorage?.getItem("tvn_user") ?? "null");
    const id = user?.id;
    return id === undefined || id === null || id === "" ? 1 : id;
  } catch {
    return 1;
  }
}
