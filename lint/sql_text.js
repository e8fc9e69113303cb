// The lint rule that keeps SQL text in the data modules: a text of the page
// (a string, a template or a chain of them joined with "+") that reads as a
// statement is refused outside the places eslint.config.js allows it.
//
// Upper-case keywords are SQL wherever they stand, as the page writes its
// statements. In any other case a keyword alone is ordinary English ("Select
// a customer", "Update available"), so only a statement's shape counts:
// SELECT <columns> FROM <table> followed by the end or a clause, INSERT INTO
// <table> (, UPDATE <table> SET <column> =, DELETE FROM <table> WHERE, and
// the schema's CREATE / DROP / ALTER / PRAGMA forms.

const NAME = String.raw`(?:[a-z_]\w*|"[^"]+"|\[[^\]]+\])(?:\.(?:[a-z_]\w*|\*))?`;
// One column of a select list: a name, a number, a quoted text, * or a call
// (read with its parentheses emptied, see below), with operators between and
// an optional alias. Two bare words in a row are English, not a column.
const OPERAND = String.raw`(?:\w+\s*\(\)|${NAME}|\*|\d+(?:\.\d+)?|'[^']*'|\?)`;
const COLUMN = String.raw`${OPERAND}(?:\s*(?:[-+*/%]|\|\||[<>=!]=?)\s*${OPERAND})*(?:\s+as\s+\w+)?`;
const CLAUSE = String.raw`(?:where|join|inner|left|cross|natural|order\s+by|group\s+by|limit|union|on)\b`;

const SHAPES = [
  /\b(?:SELECT|INSERT|UPDATE|DELETE|REPLACE INTO)\s/,
  new RegExp(
    String.raw`\bselect\s+(?:distinct\s+)?${COLUMN}(?:\s*,\s*${COLUMN})*\s+from\s+${NAME}` +
      String.raw`(?:\s*(?:$|[;)]|${CLAUSE})|\s+(?:as\s+)?\w+\s*(?:[;)]|${CLAUSE}))`,
    'i',
  ),
  new RegExp(String.raw`\b(?:insert|replace)\s+(?:or\s+(?:ignore|replace|abort|fail|rollback)\s+)?into\s+${NAME}\s*(?:\(|\b(?:values|select|default)\b)`, 'i'),
  new RegExp(String.raw`\bupdate\s+(?:or\s+\w+\s+)?${NAME}\s+set\s+${NAME}\s*=`, 'i'),
  new RegExp(String.raw`\bdelete\s+from\s+${NAME}(?:\s+(?:as\s+)?\w+)?\s*(?:;|\bwhere\b)`, 'i'),
  new RegExp(String.raw`\bcreate\s+(?:unique\s+)?index\s+(?:if\s+not\s+exists\s+)?${NAME}\s+on\s+${NAME}`, 'i'),
  new RegExp(String.raw`\bcreate\s+(?:temp(?:orary)?\s+|virtual\s+)?(?:table|view|trigger)\s+(?:if\s+not\s+exists\s+)?${NAME}\s*(?:\(|\b(?:as|using|before|after|instead)\b)`, 'i'),
  new RegExp(String.raw`\bdrop\s+(?:table|index|view|trigger)\s+(?:if\s+exists\s+)?${NAME}\s*(?:;|$)`, 'i'),
  new RegExp(String.raw`\balter\s+table\s+${NAME}\s+(?:add|rename|drop)\b`, 'i'),
  /\bpragma\s+\w+\s*(?:\(|=|;|$)/i,
];

/** The text with what stands inside each pair of parentheses left out: "coalesce(sum(a), 0)" is "coalesce()". */
function emptyParentheses(text) {
  let out = text;
  for (let before = ''; before !== out; ) {
    before = out;
    out = out.replace(/\([^()]*\)/g, '\u0000');
  }
  return out.replaceAll('\u0000', '()');
}

/** Whether a text reads as SQL: as it is (a statement inside parentheses), or with its calls' arguments left out. */
export function isSqlText(text) {
  const flat = emptyParentheses(text);
  return SHAPES.some((shape) => shape.test(text) || shape.test(flat));
}

// What stands for a value the lint cannot see (a ${} of a template, a
// variable in a "+" chain): a name, as a table or column would be.
const UNKNOWN = 'x';

function staticText(node) {
  if (node.type === 'Literal') return typeof node.value === 'string' ? node.value : UNKNOWN;
  if (node.type === 'TemplateLiteral') return node.quasis.map((q) => q.value.cooked ?? q.value.raw).join(UNKNOWN);
  if (node.type === 'BinaryExpression' && node.operator === '+') return staticText(node.left) + staticText(node.right);
  return UNKNOWN;
}

const isJoin = (node) => node?.type === 'BinaryExpression' && node.operator === '+';

export const sqlTextRule = {
  meta: {
    type: 'problem',
    docs: { description: 'SQL text only in a data module or the shell\'s data access' },
    messages: { sql: 'SQL text belongs in a data module (*Data.ts) or the shell\'s data access, not in a screen or a rule.' },
    schema: [],
  },
  create(context) {
    // A chain is read whole from its outermost "+"; its parts are not read again.
    const check = (node) => {
      if (isJoin(node.parent)) return;
      if (node.type === 'Literal' && typeof node.value !== 'string') return;
      if (isSqlText(staticText(node))) context.report({ node, messageId: 'sql' });
    };
    return {
      Literal: check,
      TemplateLiteral: check,
      'BinaryExpression[operator="+"]': check,
    };
  },
};

export default { rules: { 'sql-text': sqlTextRule } };
