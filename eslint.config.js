// Lint of the page's layering: imports run one way, app -> features -> shell.
// Only the import and SQL-placement rules (lint/sql_text.js) are on; the
// compiler checks the rest.
import { readdirSync } from 'node:fs';
import tseslint from 'typescript-eslint';
import importX from 'eslint-plugin-import-x';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import sqlText from './lint/sql_text.js';

const SRC = 'ui/src';
const BASE = new Set(['app', 'shell', 'styles']);
// Every other folder under ui/src is a feature; a new one is covered by being there.
const FEATURES = readdirSync(SRC, { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && !BASE.has(entry.name))
  .map((entry) => entry.name);

const zones = [
  // The shared base imports no feature and not the app.
  { target: `./${SRC}/shell`, from: `./${SRC}`, except: ['./shell'], message: 'shell/ is the shared base: it imports no feature and not app/.' },
  { target: `./${SRC}/styles`, from: `./${SRC}`, except: ['./styles'], message: 'styles/ imports nothing of the page.' },
  // A feature imports the shell, its own files and other features only through their index.ts.
  ...FEATURES.map((feature) => ({
    target: `./${SRC}/${feature}`,
    from: `./${SRC}`,
    except: [`./${feature}`, './shell', './styles', ...FEATURES.filter((other) => other !== feature).map((other) => `./${other}/index.ts`)],
    message: 'A feature imports shell/, its own files, and other features only through their index.ts; never app/.',
  })),
];

// Where SQL text may be written: every data module, the shell's data access
// (the connection's set-up, the schema, its indexes and migrations and the
// settings table's door) and the test support that stands in for the
// database. Tests may spell out fixtures.
const SQL_PLACES = [
  `${SRC}/**/*Data.ts`,
  `${SRC}/shell/dbService.ts`,
  `${SRC}/shell/schema.ts`,
  `${SRC}/shell/figureIndexes.ts`,
  `${SRC}/shell/repairIndexes.ts`,
  `${SRC}/shell/migrations.ts`,
  `${SRC}/shell/settings.ts`,
  `${SRC}/shell/testing/**`,
  `${SRC}/**/*.test.{ts,tsx}`,
];

export default tseslint.config(
  { ignores: ['ui/dist/**', 'node_modules/**', 'build*/**'] },
  {
    files: [`${SRC}/**/*.{ts,tsx}`],
    languageOptions: { parser: tseslint.parser, parserOptions: { ecmaVersion: 'latest', sourceType: 'module' } },
    plugins: { 'import-x': importX },
    settings: {
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: 'ui/tsconfig.json' })],
    },
    linterOptions: { reportUnusedDisableDirectives: 'off' },
    rules: {
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
      'import-x/no-restricted-paths': ['error', { zones }],
      'import-x/no-self-import': 'error',
    },
  },
  {
    files: [`${SRC}/**/*.{ts,tsx}`],
    ignores: SQL_PLACES,
    plugins: { tarvenix: sqlText },
    rules: { 'tarvenix/sql-text': 'error' },
  },
);
