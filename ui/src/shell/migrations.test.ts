import { describe, expect, it } from 'vitest';
import { MIGRATIONS } from './migrations';
import { SCHEMA_SQL, SCHEMA_TABLES } from './schema';

describe('schema text', () => {
  it('is the fourteen tables in order, one statement per ";"', () => {
    const pieces = SCHEMA_SQL.split(';').map((p) => p.trim()).filter(Boolean);
    expect(pieces.map((p) => /^CREATE TABLE IF NOT EXISTS (\w+) \(/.exec(p)?.[1])).toEqual([...SCHEMA_TABLES]);
  });

  it('has 51 migration steps; all but the schema_version row stand alone', () => {
    expect(MIGRATIONS).toHaveLength(51);
    expect(MIGRATIONS.filter((m) => m.needsPrevious).map((m) => MIGRATIONS.indexOf(m) + 1)).toEqual([44]);
  });
});
