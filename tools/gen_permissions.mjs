#!/usr/bin/env node
// Expands the plug-in permission vocabulary (config/permissions.json) into the
// C++ grant table the host checks on every "plugin:" call.
//
//   node tools/gen_permissions.mjs <permissions.json> <out.h>
//
// The vocabulary lists, per manifest, its plug-in's commands and the commands
// whose allow-permission its "default" set holds ("core" lists other
// manifests' default sets instead). Every command gives "allow-<name>" and
// "deny-<name>" ("_" written as "-"); an alias gives the same pair under
// another name for an existing command. The "grants" block names the
// permissions and sets the page's window receives: each reference adds one
// grant to every command it allows.
//
// The counts below are what the shipped vocabulary must expand to; any
// mismatch or dangling name fails the build and leaves the output untouched.
import { readFileSync, writeFileSync, renameSync } from 'node:fs';

const EXPECTED = {
  manifests: 16,
  permissions: 378,
  keys: 118,
  grants: 156,
  keysByGrantCount: { 1: 83, 2: 33, 3: 1, 4: 1 },
  grantCountOf: { 'plugin:window|is_maximized': 3, 'plugin:dialog|message': 4 },
};

const NAME = /^[a-z][a-z0-9_]*$/;

class VocabularyError extends Error {}

function check(condition, message) {
  if (!condition) throw new VocabularyError(message);
}

function byteOrder(a, b) {
  return Buffer.compare(Buffer.from(a), Buffer.from(b));
}

function permissionName(command) {
  return command.replaceAll('_', '-');
}

// Builds every manifest: key, default set members (permission identifiers or,
// for "core", set references) and permissions ordered by identifier.
function expandManifests(source) {
  const manifests = new Map();
  for (const key of Object.keys(source).sort(byteOrder)) {
    const spec = source[key];
    const commands = spec.commands ?? [];
    const aliases = spec.aliases ?? {};
    check(Array.isArray(spec.default), `${key}: no default set`);
    check(new Set(commands).size === commands.length, `${key}: a command is listed twice`);
    for (const command of commands) check(NAME.test(command), `${key}: bad command name "${command}"`);
    const permissions = new Map();
    const add = (name, command) => {
      check(!permissions.has(`allow-${name}`), `${key}: permission name "${name}" used twice`);
      permissions.set(`allow-${name}`, { allow: [command], deny: [] });
      permissions.set(`deny-${name}`, { allow: [], deny: [command] });
    };
    for (const command of commands) add(permissionName(command), command);
    for (const [alias, command] of Object.entries(aliases)) {
      check(NAME.test(alias), `${key}: bad alias "${alias}"`);
      check(commands.includes(command), `${key}: alias "${alias}" names unknown command "${command}"`);
      add(permissionName(alias), command);
    }
    const members = key === 'core'
      ? spec.default
      : spec.default.map((command) => `allow-${permissionName(command)}`);
    const sorted = new Map([...permissions].sort(([a], [b]) => byteOrder(a, b)));
    manifests.set(key, { key, members, permissions: sorted });
  }
  for (const m of manifests.values()) {
    for (const member of m.members) {
      if (m.key === 'core') {
        const target = member.endsWith(':default') ? member.slice(0, -':default'.length) : '';
        check(target !== 'core' && manifests.has(target), `core: default set names unknown set "${member}"`);
      } else {
        check(m.permissions.has(member), `${m.key}: default set names unknown permission "${member}"`);
      }
    }
    check(new Set(m.members).size === m.members.length, `${m.key}: default set lists a member twice`);
  }
  return manifests;
}

// "core:window:allow-close" -> manifest "core:window", identifier "allow-close".
function splitReference(ref) {
  const at = ref.lastIndexOf(':');
  check(at > 0, `grant reference "${ref}" names no manifest`);
  return [ref.slice(0, at), ref.slice(at + 1)];
}

// The commands a permission or set allows, as command keys.
function allowedKeys(manifests, ref, seen = new Set()) {
  check(!seen.has(ref), `set "${ref}" includes itself`);
  seen.add(ref);
  const [key, id] = splitReference(ref);
  const manifest = manifests.get(key);
  check(manifest, `grant reference "${ref}" names unknown manifest "${key}"`);
  if (id === 'default') {
    if (key === 'core') return manifest.members.flatMap((member) => allowedKeys(manifests, member, seen));
    return manifest.members.flatMap((member) => allowedKeys(manifests, `${key}:${member}`, seen));
  }
  const permission = manifest.permissions.get(id);
  check(permission, `grant reference "${ref}" names unknown permission`);
  check(permission.deny.length === 0, `grant reference "${ref}" is a deny-permission; denied grants are not supported`);
  const plugin = key.startsWith('core:') ? key.slice('core:'.length) : key;
  return permission.allow.map((command) => `plugin:${plugin}|${command}`);
}

function buildGrantTable(manifests, grants) {
  check(grants.local === true, 'only grants to the local page are supported');
  check(Array.isArray(grants.windows) && Array.isArray(grants.webviews), 'grants need window and web-view patterns');
  const counts = new Map();
  for (const ref of grants.permissions) {
    for (const key of new Set(allowedKeys(manifests, ref))) counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return [...counts].sort(([a], [b]) => byteOrder(a, b));
}

function selfCheck(manifests, table) {
  const permissions = [...manifests.values()].reduce((n, m) => n + m.permissions.size, 0);
  const grants = table.reduce((n, [, count]) => n + count, 0);
  const byCount = {};
  for (const [, count] of table) byCount[count] = (byCount[count] ?? 0) + 1;
  const actual = {
    manifests: manifests.size,
    permissions,
    keys: table.length,
    grants,
    keysByGrantCount: byCount,
    grantCountOf: Object.fromEntries(
      Object.keys(EXPECTED.grantCountOf).map((key) => [key, table.find(([k]) => k === key)?.[1] ?? 0])),
  };
  for (const field of Object.keys(EXPECTED)) {
    const want = JSON.stringify(EXPECTED[field]);
    const got = JSON.stringify(actual[field]);
    check(want === got, `expected ${field} ${want}, the vocabulary gives ${got}`);
  }
}

const str = (text) => {
  check(/^[\x20-\x7e]*$/.test(text) && !/["\\]/.test(text), `name "${text}" cannot be written as a plain literal`);
  return `"${text}"`;
};
const list = (items) => `{${items.map(str).join(', ')}}`;
const span = (pool, start, count) => (count === 0 ? '{}' : `{${pool} + ${start}, ${count}}`);

function render(manifests, table, grants) {
  const out = [];
  out.push('// Generated by tools/gen_permissions.mjs from config/permissions.json; do not edit.');
  out.push('// Included once, by src/shell/acl.cpp.');
  out.push('#pragma once');
  out.push('');
  out.push('namespace tarvenix::acl_table {');
  out.push('');
  const patterns = (name, items) => {
    if (items.length === 0) return '{}';
    out.push(`inline constexpr std::string_view ${name}[] = ${list(items)};`);
    return name;
  };
  const windows = patterns('kWindowPatterns', grants.windows);
  const webviews = patterns('kWebviewPatterns', grants.webviews);
  const total = table.reduce((n, [, count]) => n + count, 0);
  out.push('');
  out.push('// Every grant is alike: our local page, the patterns above, no scope.');
  out.push(`inline constexpr AclGrant kGrants[${total}] = {`);
  for (let i = 0; i < total; i++) out.push(`    {true, ${windows}, ${webviews}},`);
  out.push('};');
  out.push('');
  out.push(`inline constexpr AclEntry kEntries[${table.length}] = {`);
  let offset = 0;
  for (const [key, count] of table) {
    out.push(`    {${str(key)}, ${span('kGrants', offset, count)}},`);
    offset += count;
  }
  out.push('};');

  const commandPool = [];
  const permissionRows = [];
  const memberPool = [];
  const manifestRows = [];
  for (const m of manifests.values()) {
    const firstPermission = permissionRows.length;
    for (const [id, p] of m.permissions) {
      const allowAt = commandPool.length;
      commandPool.push(...p.allow);
      const denyAt = commandPool.length;
      commandPool.push(...p.deny);
      permissionRows.push(`    {${str(id)}, ${span('kCommands', allowAt, p.allow.length)}, ${span('kCommands', denyAt, p.deny.length)}},`);
    }
    const membersAt = memberPool.length;
    memberPool.push(...m.members);
    manifestRows.push(`    {${str(m.key)}, ${span('kMembers', membersAt, m.members.length)}, ` +
      `${span('kPermissions', firstPermission, m.permissions.size)}},`);
  }
  out.push('');
  out.push(`inline constexpr std::string_view kCommands[${commandPool.length}] = {`);
  for (const command of commandPool) out.push(`    ${str(command)},`);
  out.push('};');
  out.push(`inline constexpr std::string_view kMembers[${memberPool.length}] = {`);
  for (const member of memberPool) out.push(`    ${str(member)},`);
  out.push('};');
  out.push(`inline constexpr AclPermission kPermissions[${permissionRows.length}] = {`);
  out.push(...permissionRows);
  out.push('};');
  out.push(`inline constexpr AclManifest kManifests[${manifestRows.length}] = {`);
  out.push(...manifestRows);
  out.push('};');
  out.push('');
  out.push('}  // namespace tarvenix::acl_table');
  out.push('');
  return out.join('\n');
}

function main([input, output]) {
  if (!input || !output) {
    console.error('usage: gen_permissions.mjs <permissions.json> <out.h>');
    return 2;
  }
  try {
    const vocabulary = JSON.parse(readFileSync(input, 'utf8'));
    check(vocabulary.manifests && vocabulary.grants, 'the file needs "manifests" and "grants"');
    const manifests = expandManifests(vocabulary.manifests);
    const table = buildGrantTable(manifests, vocabulary.grants);
    selfCheck(manifests, table);
    const tmp = `${output}.tmp`;
    writeFileSync(tmp, render(manifests, table, vocabulary.grants));
    renameSync(tmp, output);
    return 0;
  } catch (error) {
    if (!(error instanceof VocabularyError || error instanceof SyntaxError)) throw error;
    console.error(`${input}: ${error.message}`);
    return 1;
  }
}

process.exitCode = main(process.argv.slice(2));
