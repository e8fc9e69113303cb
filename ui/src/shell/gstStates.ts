// The Indian states as GST knows them: the state tables and codes, reading a
// state from a GSTIN or a name, and the GSTIN check. Shared facts, used by
// every screen that takes a customer or a shop address.

// ---- States ---------------------------------------------------------------------

export interface IndianState {
  code: string;
  name: string;
}

/** The state pickers' list (no 25 or 28: merged and split off). */
export const INDIAN_STATES: readonly IndianState[] = Object.freeze(
  (
    [
      ['01', 'Jammu & Kashmir'], ['02', 'Himachal Pradesh'], ['03', 'Punjab'], ['04', 'Chandigarh'],
      ['05', 'Uttarakhand'], ['06', 'Haryana'], ['07', 'Delhi'], ['08', 'Rajasthan'], ['09', 'Uttar Pradesh'],
      ['10', 'Bihar'], ['11', 'Sikkim'], ['12', 'Arunachal Pradesh'], ['13', 'Nagaland'], ['14', 'Manipur'],
      ['15', 'Mizoram'], ['16', 'Tripura'], ['17', 'Meghalaya'], ['18', 'Assam'], ['19', 'West Bengal'],
      ['20', 'Jharkhand'], ['21', 'Odisha'], ['22', 'Chhattisgarh'], ['23', 'Madhya Pradesh'], ['24', 'Gujarat'],
      ['26', 'Dadra and Nagar Haveli and Daman and Diu'], ['27', 'Maharashtra'], ['29', 'Karnataka'], ['30', 'Goa'],
      ['31', 'Lakshadweep'], ['32', 'Kerala'], ['33', 'Tamil Nadu'], ['34', 'Puducherry'],
      ['35', 'Andaman and Nicobar Islands'], ['36', 'Telangana'], ['37', 'Andhra Pradesh'], ['38', 'Ladakh'],
      ['97', 'Other Territory'],
    ] as const
  ).map(([code, name]) => Object.freeze({ code, name })),
);

/** Every code a GSTIN or a place of supply may carry: the list plus 25 and 99. */
export const INDIAN_STATE_CODES: Readonly<Record<string, string>> = Object.freeze(
  Object.assign(Object.create(null) as Record<string, string>, {
    ...Object.fromEntries(INDIAN_STATES.map((s) => [s.code, s.name])),
    '25': 'Daman and Diu',
    '99': 'Centre Jurisdiction',
  }),
);

export function isKnownStateCode(code: string): boolean {
  return Object.hasOwn(INDIAN_STATE_CODES, code);
}

const andForm = (text: string): string => text.replace(/\s*&\s*/g, ' and ');

function buildAliases(): Map<string, string> {
  const aliases = new Map<string, string>();
  const add = (alias: string, code: string) => {
    if (!aliases.has(alias)) aliases.set(alias, code);
  };
  for (const { code, name } of INDIAN_STATES) {
    add(name.toLowerCase(), code);
    add(andForm(name.toLowerCase()), code);
  }
  const further: [string, string[]][] = [
    ['01', ['jammu and kashmir', 'jammu & kashmir', 'j&k', 'jk']], ['02', ['hp']], ['03', ['pb']], ['04', ['ch']],
    ['05', ['uk', 'ua', 'uttaranchal']], ['06', ['hr']], ['07', ['dl', 'delhi', 'nct of delhi']], ['08', ['rj', 'rajasthan']],
    ['09', ['up', 'uttar pradesh']], ['10', ['br', 'bihar']], ['11', ['sk']], ['12', ['ar']], ['13', ['nl']], ['14', ['mn']],
    ['15', ['mz']], ['16', ['tr']], ['17', ['ml']], ['18', ['as']], ['19', ['wb', 'west bengal']], ['20', ['jh']],
    ['21', ['od', 'or', 'orissa']], ['22', ['cg']], ['23', ['mp', 'madhya pradesh']], ['24', ['gj', 'gujarat']],
    ['25', ['daman and diu', 'daman & diu']], ['26', ['dd', 'dn', 'dadra and nagar haveli']], ['27', ['mh', 'maharashtra']],
    ['37', ['ap', 'andhra pradesh']], ['29', ['ka', 'karnataka']], ['30', ['ga']], ['31', ['ld']], ['32', ['kl', 'kerala']],
    ['33', ['tn', 'tamil nadu']], ['34', ['py', 'pondicherry']], ['35', ['an']], ['36', ['ts', 'tg', 'telangana']],
    ['38', ['la']], ['99', ['centre jurisdiction']],
  ];
  for (const [code, names] of further) for (const alias of names) add(alias, code);
  return aliases;
}

/** Lower-case state names, "and" forms and short forms to their codes, in fill order. */
export const STATE_ALIASES: ReadonlyMap<string, string> = buildAliases();

/** Aliases long enough to search for inside a text, longest first (a stable sort keeps fill order). */
const ALIAS_SEARCH_LIST: readonly string[] = [...STATE_ALIASES.keys()]
  .filter((alias) => alias.length > 3)
  .sort((a, b) => b.length - a.length);

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** The state row of a GSTIN's first two characters. */
export function getStateFromGstin(gstin: unknown): IndianState | undefined {
  const t = text(gstin).trim();
  if (t.length < 2) return undefined;
  const code = t.slice(0, 2);
  return INDIAN_STATES.find((s) => s.code === code);
}

/** The code of the state row named (ignoring case) or coded by the text. */
export function getStateCodeByName(nameOrCode: unknown): string | undefined {
  const t = text(nameOrCode).trim();
  const lower = t.toLowerCase();
  return INDIAN_STATES.find((s) => s.name.toLowerCase() === lower || s.code === t)?.code;
}

// A report resolves the same few place-of-supply texts for every bill of a
// period, and the shop's own state twice a bill: each text is worked out once.
const resolvedStates = new Map<string, string>();
const RESOLVED_STATES_KEPT = 512;

/** A state name, alias, leading code ("27 - Maharashtra") or contained name as a code; "" when none. */
export function resolveStateText(stateText: unknown): string {
  const raw = text(stateText);
  let code = resolvedStates.get(raw);
  if (code === undefined) {
    code = stateCodeOfText(raw);
    if (resolvedStates.size >= RESOLVED_STATES_KEPT) resolvedStates.clear();
    resolvedStates.set(raw, code);
  }
  return code;
}

function stateCodeOfText(raw: string): string {
  const trimmed = raw.trim();
  if (trimmed === '') return '';
  const folded = trimmed.toLowerCase().replace(/\s+/g, ' ');
  const withAnd = andForm(folded);
  const direct = STATE_ALIASES.get(folded) ?? STATE_ALIASES.get(withAnd);
  if (direct) return direct;
  const leading = /^(\d{2})\b/.exec(trimmed);
  if (leading && isKnownStateCode(leading[1])) return leading[1];
  const found = ALIAS_SEARCH_LIST.find((alias) => withAnd.includes(alias) || (withAnd.length >= 4 && alias.includes(withAnd)));
  return found ? (STATE_ALIASES.get(found) ?? '') : '';
}

/** A known two-digit code from the GSTIN, else from the state text, else the fallback; "" when none is known. */
export function getGstStateCode(gstin: unknown, stateText: unknown, fallbackCode: unknown = ''): string {
  const g = text(gstin).trim();
  if (g.length >= 2 && /^\d{2}/.test(g) && isKnownStateCode(g.slice(0, 2))) return g.slice(0, 2);
  const fromText = resolveStateText(stateText);
  if (fromText) return fromText;
  const fallback = text(fallbackCode).trim();
  return isKnownStateCode(fallback) ? fallback : '';
}

// ---- GSTIN ----------------------------------------------------------------------

export const GSTIN_ALPHABET = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ';
const GSTIN_SHAPE = /^\d{2}[A-Z]{5}\d{4}[A-Z][1-9A-Z]Z[0-9A-Z]$/;

/** The check character over the first 14 characters of a GSTIN. */
export function gstinCheckCharacter(first14: string): string {
  let sum = 0;
  for (let i = 0; i < 14; i++) {
    const product = GSTIN_ALPHABET.indexOf(first14[i]) * (i % 2 === 0 ? 1 : 2);
    sum += Math.floor(product / 36) + (product % 36);
  }
  return GSTIN_ALPHABET[(36 - (sum % 36)) % 36];
}

/** True for a well-formed GSTIN of a known state whose check character matches (after trimming and upper-casing). */
export function isValidGstin(gstin: unknown): boolean {
  const g = text(gstin).trim().toUpperCase();
  if (!GSTIN_SHAPE.test(g) || !isKnownStateCode(g.slice(0, 2))) return false;
  return gstinCheckCharacter(g) === g[14];
}

// ---- Place of supply ---------------------------------------------------------------

/** The customer's state: an explicit place of supply, their GSTIN, their state, else the shop's own state. */
export function getCustomerStateCode(
  customerGstin: unknown,
  customerState: unknown,
  shopGstin: unknown,
  shopState: unknown,
  placeOfSupply: unknown = '',
): string {
  const explicit = resolveStateText(placeOfSupply);
  if (explicit) return explicit;
  const shopCode = getGstStateCode(shopGstin, shopState, '');
  if (text(customerGstin).trim().length >= 15) return getGstStateCode(customerGstin, customerState, '') || shopCode;
  return resolveStateText(customerState) || shopCode;
}
