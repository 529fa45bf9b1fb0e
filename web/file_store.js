// The files the user adds to the page: which names the prompt can take, and
// the browser's storage (IndexedDB) that keeps them for the next visits.
"use strict";

const PageFileStore = (() => {
  // The program opens the file named by a path's first 79 characters.
  const LONGEST_NAME = 79;
  // Beyond printable ASCII, the page's keyboard types the characters of code
  // page 437 (codes 80h-FEh of CP437, which the build writes from the
  // machine's table, tools/cp437_script), which the DOS file services turn
  // into the host's UTF-8 name.
  const CP437_BEYOND_ASCII = CP437.slice(0x80, 0xff);
  // DOS takes both as the folder separator: such a name is no file of the folder.
  const SEPARATORS = "/\\";

  function typable(character) {
    if (SEPARATORS.includes(character)) return false;
    const code = character.codePointAt(0);
    return (code >= 0x20 && code <= 0x7e) || CP437_BEYOND_ASCII.includes(character);
  }

  // Why the name cannot be typed at the prompt, or null when it can: at most
  // 79 characters, each one the page's keyboard types as a printable code.
  function refusal(name) {
    const characters = [...name];
    if (characters.length === 0) return "it has no name";
    if (characters.length > LONGEST_NAME) {
      return `its name has ${characters.length} characters, and the program opens the file named by a path's first ${LONGEST_NAME}`;
    }
    const untypable = characters.find((character) => !typable(character));
    if (untypable === undefined) return null;
    if (SEPARATORS.includes(untypable)) return `its name has "${untypable}", which DOS takes as a folder's end`;
    const shown = untypable.codePointAt(0) < 0x20 ? `U+${untypable.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}` : `"${untypable}"`;
    return `its name has ${shown}, which cannot be typed at the prompt (the page types US keys and the characters of code page 437)`;
  }

  // ---- Storage: one IndexedDB object store, a record a file ({ name, data }) ----

  const DATABASE = "vga-programs";
  const STORE = "added-files";

  function request(operation) {
    return new Promise((resolve, reject) => {
      operation.onsuccess = () => resolve(operation.result);
      operation.onerror = () => reject(operation.error);
    });
  }

  let database = null;
  function open() {
    if (!database) {
      if (typeof indexedDB === "undefined") return Promise.reject(new Error("this browser has no IndexedDB here"));
      const opening = indexedDB.open(DATABASE, 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore(STORE, { keyPath: "name" });
      database = request(opening);
      database.catch(() => {
        database = null;
      });
    }
    return database;
  }

  async function store(mode) {
    return (await open()).transaction(STORE, mode).objectStore(STORE);
  }

  // Every kept file: [{ name, data: Uint8Array }], by name.
  async function all() {
    const records = await request((await store("readonly")).getAll());
    return records.map((record) => ({ name: record.name, data: new Uint8Array(record.data) }));
  }

  async function keep(name, data) {
    await request((await store("readwrite")).put({ name, data }));
  }

  async function remove(name) {
    await request((await store("readwrite")).delete(name));
  }

  return { refusal, all, keep, remove, LONGEST_NAME };
})();
