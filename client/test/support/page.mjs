// Fresh "page loads" of the built-in client inside one test process.
//
//   const page = newPage();
//   const { dbExec } = await page.import("js/db.js");
//
// Every client module reached from a page's imports is a new instance, so a
// page has its own storage adapter and state, like a reload of the window.
let pages = 0;
const clientRoot = new URL("../../public/", import.meta.url);

export function newPage() {
  const id = ++pages;
  return {
    id,
    import(path) {
      const url = new URL(path, clientRoot);
      url.searchParams.set("page", String(id));
      return import(url.href);
    },
  };
}
