// The page's one door to the native host. Nothing else in the page touches
// the bridge global that the host installs before the page's scripts run.

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

interface Bridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** As `invoke`, resolving with the result's JSON text as the host wrote it (a stand-in bridge may lack it). */
  invokeText?(cmd: string, args?: Record<string, unknown>): Promise<string>;
  /** The program's window reports how each print ended ("tarvenix:printed"). */
  printReports?: boolean;
  listen(event: string, handler: (e: HostEvent) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __TARVENIX__?: Bridge;
  }
}

function bridge(): Bridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__TARVENIX__;
}

/** True when the page runs inside the program (its window or the test harness). */
export function isDesktopShell(): boolean {
  return bridge() !== undefined;
}

/** True when the host tells the page how each print ended. */
export function hostReportsPrinting(): boolean {
  return bridge()?.printReports === true;
}

/**
 * Calls a named command or a plug-in command ("plugin:sql|select").
 * Rejects with the host's error text as a plain string.
 */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject('The desktop host is not available');
  return b.invoke(cmd, args) as Promise<T>;
}

/**
 * Calls a command and resolves with its result's JSON text, unread: for a
 * large result read in place (see rowCursor). Rejects as `invoke` does.
 */
export function invokeText(cmd: string, args: Record<string, unknown> = {}): Promise<string> {
  const b = bridge();
  if (!b) return Promise.reject('The desktop host is not available');
  if (!b.invokeText) return b.invoke(cmd, args).then((value) => JSON.stringify(value));
  return b.invokeText(cmd, args);
}

/** Subscribes to a host event; resolves with the function that unsubscribes. */
export function listen<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Promise<() => void> {
  const b = bridge();
  if (!b) return Promise.resolve(() => {});
  return b.listen(event, handler as (e: HostEvent) => void);
}

/** The program's version as the host reports it. */
export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

// ---- SQL plug-in -----------------------------------------------------------

export interface SqlExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export function sqlLoad(db: string): Promise<string> {
  return invoke<string>('plugin:sql|load', { db });
}

export function sqlExecute(db: string, query: string, values: unknown[] = []): Promise<SqlExecuteResult> {
  return invoke<SqlExecuteResult>('plugin:sql|execute', { db, query, values });
}

/**
 * The rows of a read as objects. With `arrays` the host writes them as arrays
 * of values after one array of their keys, far less text to write and to read
 * for a large read; they arrive here as the same objects.
 */
export async function sqlSelect<T = Record<string, unknown>>(db: string, query: string, values: unknown[] = [], arrays = false): Promise<T[]> {
  if (!arrays) return invoke<T[]>('plugin:sql|select', { db, query, values });
  return rowsFromArrays<T>(await invoke<unknown[][]>('plugin:sql|select', { db, query, values, arrays: true }));
}

/** A read's rows in the host's compact form (see `sqlSelect`), as its text. */
export function sqlSelectText(db: string, query: string, values: unknown[] = []): Promise<string> {
  return invokeText('plugin:sql|select', { db, query, values, arrays: true });
}

/** Row objects from the keys (the first array) and the rows of values after them. */
export function rowsFromArrays<T>(table: readonly (readonly unknown[])[]): T[] {
  const [keys = [], ...rows] = table;
  const names = keys.map(String);
  // A key that assignment would not make an own property goes the slower, exact way.
  if (names.includes('__proto__')) return rows.map((values) => Object.fromEntries(names.map((name, k) => [name, values[k]])) as T);
  const out: T[] = new Array(rows.length);
  for (let r = 0; r < rows.length; r++) {
    const values = rows[r];
    const row: Record<string, unknown> = {};
    for (let k = 0; k < names.length; k++) row[names[k]] = values[k];
    out[r] = row as T;
  }
  return out;
}

export function sqlClose(db?: string): Promise<boolean> {
  return invoke<boolean>('plugin:sql|close', db === undefined ? {} : { db });
}

// ---- Dialogs, URLs, window --------------------------------------------------

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
  title?: string;
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}

/** Native open dialog: a path, a list of paths (multiple), or null when cancelled. */
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>('plugin:dialog|open', { options });
}

/** Native save dialog: the chosen path, or null when cancelled. */
export function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|save', { options });
}

/** Opens a web, e-mail or telephone address in the user's default program. */
export function openUrl(path: string): Promise<void> {
  return invoke<void>('plugin:shell|open', { path });
}

export type WindowCommand =
  | 'minimize'
  | 'maximize'
  | 'unmaximize'
  | 'toggle_maximize'
  | 'close'
  | 'set_focus';

export function windowCommand(cmd: WindowCommand): Promise<void> {
  return invoke<void>(`plugin:window|${cmd}`, { label: 'main' });
}

export function windowIsMaximized(): Promise<boolean> {
  return invoke<boolean>('plugin:window|is_maximized', { label: 'main' });
}
