// The room-include lint on the spellings that reach another room's headers
// round the include roots, and on the ones the build itself judges.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { includeProblems, lintFolder } from './room_includes.js';

describe('includeProblems', () => {
  const refused = [
    '#include "../backup/vault.h"',
    '#  include "lan/../backup/vault.h"',
    '#include <../backup/vault.h>',
    '#include "/work/src/backup/vault.h"',
    '#include VAULT_HEADER',
    '#include_next "..\\\\backup\\\\vault.h"',
    '#if __has_include("../backup/vault.h")',
  ];
  const passed = [
    '#include "backup/vault.h"', // the build refuses it where the room does not link backup
    '#include "lan/sql_guard.h"',
    '#include "backup_settings.h"',
    '#include <nlohmann/json.hpp>',
    '#include <string_view>',
    '// #include "../backup/vault.h"',
    'std::string text = "a..b";',
  ];
  for (const line of refused) it(`refuses ${line}`, () => assert.equal(includeProblems(`#pragma once\n${line}\n`).length, 1));
  for (const line of passed) it(`passes ${line}`, () => assert.deepEqual(includeProblems(line), []));

  it('names the line', () => {
    assert.equal(includeProblems('#include <string>\n\n#include "../core/json.h"\n')[0].line, 3);
  });
});

describe('lintFolder', () => {
  it('finds a relative include across rooms in any source under the folder', () => {
    const root = mkdtempSync(join(tmpdir(), 'room-includes-'));
    try {
      mkdirSync(join(root, 'lan', 'deep'), { recursive: true });
      writeFileSync(join(root, 'lan', 'server.cpp'), '#include "lan/server.h"\n');
      writeFileSync(join(root, 'lan', 'deep', 'reach.cpp'), '#include "lan/server.h"\n#include "../../backup/vault.h"\n');
      writeFileSync(join(root, 'lan', 'notes.txt'), '#include "../backup/vault.h"\n');
      const problems = lintFolder(root);
      assert.equal(problems.length, 1);
      assert.match(problems[0], /reach\.cpp:2: "\.\.\/\.\.\/backup\/vault\.h" climbs out/);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});
