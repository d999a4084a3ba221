// The one yes/no question every destructive action asks, as a native dialog.
export async function confirmDialog(message) {
  const { dialogConfirm } = await import("./host-bindings.js");
  return (await dialogConfirm(message, { title: "Quenfold", kind: "warning" })) === true;
}
