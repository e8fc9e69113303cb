// The host's rooms are kept apart by their include roots: a room sees only
// the headers of the rooms it links (see CMakeLists.txt). A quoted include is
// looked for beside the including file first, and a ".." from there, or from
// a room's include root (its link resolves to src/<room>), reaches every
// other room's headers. So no include under src/ may climb with "..", name
// an absolute path, or be spelled by a macro; each header is named from its
// room's root: #include "backup/vault.h".
//
//   node lint/room_includes.js [folder]   (src by default; exit 1 on a problem)
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const SOURCE = /\.(?:c|cc|cpp|cxx|h|hh|hpp|hxx|inc|in)$/;
const DIRECTIVE = /^\s*#\s*(?:include|include_next|import)\b\s*(.*)$/;
const HAS_INCLUDE = /__has_include(?:_next)?\s*\(\s*(.*?)\s*\)/g;

function pathProblem(spelled) {
  const quoted = /^(?:"([^"]*)"|<([^>]*)>)/.exec(spelled.trim());
  if (!quoted) return 'an include spelled by a macro can name any file: name the header itself';
  const path = quoted[1] ?? quoted[2];
  if (path.startsWith('/')) return `"${path}" is an absolute path: name the header from its room's root`;
  if (path.split(/[\\/]/).includes('..')) return `"${path}" climbs out of its folder with "..": name the header from its room's root ("room/file.h")`;
  return null;
}

/** The problems of one source's includes: [{ line, message }]. */
export function includeProblems(text) {
  const problems = [];
  text.split('\n').forEach((line, i) => {
    const directive = DIRECTIVE.exec(line);
    const spelled = directive ? [directive[1]] : [...line.matchAll(HAS_INCLUDE)].map((m) => m[1]);
    for (const s of spelled) {
      const message = pathProblem(s);
      if (message) problems.push({ line: i + 1, message });
    }
  });
  return problems;
}

function* sources(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sources(path);
    else if (entry.isFile() && SOURCE.test(entry.name)) yield path;
  }
}

/** Every problem under a folder, as "file:line: message" lines. */
export function lintFolder(folder) {
  const out = [];
  for (const file of sources(folder)) {
    for (const { line, message } of includeProblems(readFileSync(file, 'utf8'))) out.push(`${relative(process.cwd(), file)}:${line}: ${message}`);
  }
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const problems = lintFolder(process.argv[2] ?? 'src');
  for (const p of problems) console.error(p);
  process.exitCode = problems.length ? 1 : 0;
}
