// The counter calculator: key rules as a reducer and the evaluation of the
// typed expression, both without React so that key sequences can be tested.

export type Operator = '+' | '-' | '×' | '÷';
export type CalcKey =
  | '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9'
  | '00'
  | '.'
  | '%'
  | Operator
  | '='
  | 'C'
  | 'back';

export interface CalcState {
  expression: string;
  /** The expression is a finished result: typing a number starts anew, an operator goes on from it. */
  result: boolean;
}

export const emptyCalc: CalcState = { expression: '', result: false };

export const kMaxDigits = 12;

const operators: readonly string[] = ['+', '-', '×', '÷'];

export function isOperator(char: string | undefined): char is Operator {
  return char !== undefined && operators.includes(char);
}

const isDigit = (char: string | undefined) => char !== undefined && char >= '0' && char <= '9';

/** The number being typed: the text after the last operator. */
export function currentNumber(expression: string): string {
  let at = expression.length;
  while (at > 0 && !isOperator(expression[at - 1])) at--;
  return expression.slice(at);
}

export type Evaluation = { ok: true; value: number } | { ok: false; reason: 'incomplete' | 'no-result' };

interface NumberToken {
  value: number;
  percent: boolean;
}

const kNumber = /^(\d+(?:\.\d*)?)(%?)/;

/**
 * Reads "number (operator number)*". A leading minus counts as "0-"; a
 * percentage after "+" or "-" is that share of everything before the operator
 * (200 + 10% = 220), elsewhere it is the number over 100 (50 × 10% = 5).
 * "×" and "÷" bind first; the result is rounded to two decimals.
 */
export function evaluate(expression: string): Evaluation {
  let text = expression;
  if (text.startsWith('-')) text = '0' + text;
  if (text === '') return { ok: false, reason: 'incomplete' };

  const numbers: NumberToken[] = [];
  const ops: Operator[] = [];
  let at = 0;
  for (;;) {
    const match = kNumber.exec(text.slice(at));
    if (!match) return { ok: false, reason: 'incomplete' };
    numbers.push({ value: Number(match[1]), percent: match[2] === '%' });
    at += match[0].length;
    if (at === text.length) break;
    const op = text[at];
    if (!isOperator(op)) return { ok: false, reason: 'incomplete' };
    ops.push(op);
    at++;
    if (at === text.length) return { ok: false, reason: 'incomplete' };
  }

  // Sum of the finished terms, the sign of the open term and the open term itself.
  let sum = 0;
  let sign = 1;
  let term = numbers[0].percent ? numbers[0].value / 100 : numbers[0].value;
  for (let i = 0; i < ops.length; i++) {
    const op = ops[i];
    const next = numbers[i + 1];
    if (op === '×' || op === '÷') {
      const value = next.percent ? next.value / 100 : next.value;
      if (op === '÷' && value === 0) return { ok: false, reason: 'no-result' };
      term = op === '×' ? term * value : term / value;
    } else {
      const before = sum + sign * term;
      sum = before;
      sign = op === '+' ? 1 : -1;
      term = next.percent ? (before * next.value) / 100 : next.value;
    }
  }
  const value = sum + sign * term;
  if (!Number.isFinite(value)) return { ok: false, reason: 'no-result' };
  return { ok: true, value: roundToPaise(value) };
}

/** Two decimals, halves away from zero; toPrecision first so that 1.005 × 100 (100.49999…) still rounds up. */
function roundToPaise(value: number): number {
  const scaled = Number((value * 100).toPrecision(15));
  const rounded = scaled < 0 ? -Math.round(-scaled) : Math.round(scaled);
  const result = rounded / 100;
  return Object.is(result, -0) ? 0 : result;
}

/** The shortest text of a result that can be typed on: never exponent form, which the reader does not know. */
export function numberText(value: number): string {
  const text = String(value);
  if (!/e/i.test(text)) return text;
  return value.toLocaleString('en-US', { useGrouping: false, maximumFractionDigits: 2 });
}

const digitCount = (text: string) => text.replace(/[^0-9]/g, '').length;

/** Applies one key; a refused key answers the same state. */
export function pressKey(state: CalcState, key: CalcKey): CalcState {
  const { expression, result } = state;
  switch (key) {
    case 'C':
      return emptyCalc;
    case 'back':
      return result ? emptyCalc : { expression: expression.slice(0, -1), result: false };
    case '=': {
      const evaluation = evaluate(expression);
      return evaluation.ok ? { expression: numberText(evaluation.value), result: true } : state;
    }
    case '%':
      return isDigit(expression[expression.length - 1]) ? { expression: expression + '%', result: false } : state;
    case '+':
    case '-':
    case '×':
    case '÷': {
      if (expression === '') return key === '-' ? { expression: '-', result: false } : state;
      // A lone leading minus is a sign, not an operator: "×" cannot take its place.
      if (expression === '-') return state;
      const last = expression[expression.length - 1];
      const base = isOperator(last) ? expression.slice(0, -1) : expression;
      return { expression: base + key, result: false };
    }
    default:
      return typeNumberKey(state, key);
  }
}

function typeNumberKey(state: CalcState, key: CalcKey): CalcState {
  if (state.result) return typeNumberKey(emptyCalc, key);
  const { expression } = state;
  if (expression.endsWith('%')) return state;
  const number = currentNumber(expression);
  const head = expression.slice(0, expression.length - number.length);

  if (key === '.') {
    if (number.includes('.')) return state;
    return { expression: head + (number === '' ? '0.' : number + '.'), result: false };
  }
  const digits = key === '00' && (number === '' || number === '0') ? '0' : key;
  // A lone zero is replaced rather than followed: "0" then "5" is 5, not "05".
  const typed = number === '0' ? digits : number + digits;
  if (digitCount(typed) > kMaxDigits) return state;
  return { expression: head + typed, result: false };
}

const grouped = new Intl.NumberFormat('en-IN', { maximumFractionDigits: 2 });

/** Indian grouping, at most two decimals. */
export function formatNumber(value: number): string {
  return grouped.format(value);
}

/** The number as typed so far ("1,234." keeps its point and its decimals). */
function typedNumberText(number: string): string {
  if (number === '') return '0';
  const [whole, fraction] = number.split('.');
  const wholeText = grouped.format(Number(whole || '0'));
  return fraction === undefined ? wholeText : `${wholeText}.${fraction}`;
}

/** "200 + 10%"; the leading minus stays a sign. */
export function expressionText(expression: string): string {
  let out = '';
  for (let i = 0; i < expression.length; i++) {
    const char = expression[i];
    const shown = char === '-' ? '−' : char;
    out += isOperator(char) && i > 0 ? ` ${shown} ` : shown;
  }
  return out;
}

export const kDivideByZero = "Can't divide by 0";

export interface CalcDisplay {
  /** Empty in the result state. */
  upper: string;
  main: string;
  /** The main line is the untranslated `kDivideByZero`. */
  noResult: boolean;
}

/**
 * The two lines: the expression above; below it the result, the live value of
 * the expression, or (while it is unfinished) the number being typed.
 */
export function display(state: CalcState): CalcDisplay {
  const { expression, result } = state;
  if (result) {
    return { upper: '', main: formatNumber(Number(expression)), noResult: false };
  }
  const upper = expressionText(expression);
  const evaluation = evaluate(expression);
  if (evaluation.ok) return { upper, main: formatNumber(evaluation.value), noResult: false };
  if (evaluation.reason === 'no-result') return { upper, main: kDivideByZero, noResult: true };
  return { upper, main: typedNumberText(currentNumber(expression)), noResult: false };
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

/** The calculator key a keyboard key stands for, or null for keys it leaves alone. */
export function keyFromKeyboard(event: KeyPress): CalcKey | null {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  const key = event.key;
  if (/^[0-9]$/.test(key)) return key as CalcKey;
  switch (key) {
    case '.':
    case '+':
    case '-':
    case '%':
      return key;
    case '*':
    case 'x':
    case 'X':
      return '×';
    case '/':
      return '÷';
    case 'Enter':
    case '=':
      return '=';
    case 'Backspace':
      return 'back';
    case 'Delete':
    case 'c':
    case 'C':
      return 'C';
    default:
      return null;
  }
}

/** The keys on screen, four to a row. */
export const keypad: readonly CalcKey[][] = [
  ['C', 'back', '%', '÷'],
  ['7', '8', '9', '×'],
  ['4', '5', '6', '-'],
  ['1', '2', '3', '+'],
  ['00', '0', '.', '='],
];
