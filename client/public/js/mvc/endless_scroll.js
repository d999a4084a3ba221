import { watchScrollSentinel } from "./paginator.js";

// Appends the pager's next page to the list each time the scroll sentinel
// comes near the viewport, until the pager is exhausted. A page that was
// replaced meanwhile (another dispatch) is left alone. `prepare(rows)`,
// optional, reads what the rows need before they are drawn.
export function startEndlessScroll({
  pager,
  renderRow,
  prepare = async () => {},
  listId = "transactions-list",
}) {
  const list = document.getElementById(listId);
  if (!list) return;
  const arm = () =>
    watchScrollSentinel("scroll-sentinel", async () => {
      const rows = await pager.next();
      await prepare(rows);
      if (!list.isConnected) return;
      const sentinel = document.getElementById("scroll-sentinel");
      if (rows.length === 0) {
        sentinel?.remove();
        return;
      }
      list.insertAdjacentHTML("beforeend", rows.map(renderRow).join(""));
      const count = document.getElementById("tx-count");
      if (count) count.textContent = pager.countLabel;
      if (pager.hasMore && sentinel) {
        list.after(sentinel);
        arm();
      } else {
        sentinel?.remove();
      }
    });
  arm();
}
