import { describe, expect, it } from 'vitest';
import {
  display,
  emptyCalc,
  evaluate,
  kDivideByZero,
  keyFromKeyboard,
  numberText,
  pressKey,
  type CalcKey,
  type CalcState,
} from './calculator';

const press = (keys: CalcKey[], from: CalcState = emptyCalc) => keys.reduce(pressKey, from);
const digits = (text: string) => [...text] as CalcKey[];

describe('calculator key sequences', () => {
  it.each<[string, CalcKey[], string, boolean, string]>([
    // name, keys, expression, result state, main line
    ['a percentage after plus is a share of what came before', ['2', '0', '0', '+', '1', '0', '%', '='], '220', true, '220'],
    ['a percentage after minus too', ['2', '0', '0', '-', '1', '0', '%', '='], '180', true, '180'],
    ['a percentage after times is over 100', ['5', '0', '×', '1', '0', '%', '='], '5', true, '5'],
    ['a leading minus sign', ['-', '5', '+', '2', '='], '-3', true, '-3'],
    ['times binds before plus', ['2', '+', '3', '×', '4', '='], '14', true, '14'],
    ['the share is of the whole value before, products included', ['1', '0', '×', '2', '0', '+', '5', '%', '='], '210', true, '210'],
    ['rounded to two decimals, halves away from zero', ['1', '.', '0', '0', '5', '×', '1', '='], '1.01', true, '1.01'],
    ['live result with Indian grouping while typing', ['1', '2', '3', '4', '5', '6', '7'], '1234567', false, '12,34,567'],
    ['right after an operator the new, still empty number shows', ['2', '0', '0', '+'], '200+', false, '0'],
    ['an unfinished expression shows the number being typed, not a division error', ['7', '÷', '0', '+'], '7÷0+', false, '0'],
    ['a trailing point is already a number', ['1', '2', '.'], '12.', false, '12'],
    ['an operator replaces the one before it', ['9', '+', '×', '2', '='], '18', true, '18'],
    ['on an empty expression only minus is taken', ['×', '+', '÷', '-', '4'], '-4', false, '-4'],
    ['a lone minus does not turn into another operator', ['-', '×', '3', '='], '-3', true, '-3'],
    ['a second point in a number is refused', ['1', '.', '5', '.', '2'], '1.52', false, '1.52'],
    ['a point on an empty number gives 0.', ['.', '5', '+', '.'], '0.5+0.', false, '0.5'],
    ['% only right after a digit', ['%', '5', '+', '%', '2', '.', '%'], '5+2.', false, '7'],
    ['digits and point are refused right after %', ['5', '0', '%', '3', '.'], '50%', false, '0.5'],
    ['"00" on an empty number counts as one zero', ['00', '00', '5'], '5', false, '5'],
    ['"00" after a lone zero stays one zero', ['1', '+', '0', '00'], '1+0', false, '1'],
    ['"00" inside a number adds two zeros', ['1', '00', '.', '00'], '100.00', false, '100'],
    ['a lone zero is replaced by the next digit', ['0', '7'], '7', false, '7'],
    ['backspace takes off the last character', ['1', '2', '+', 'back', 'back'], '1', false, '1'],
    ['C empties everything', ['1', '2', '+', '3', 'C'], '', false, '0'],
  ])('%s', (_, keys, expression, result, main) => {
    const state = press(keys);
    expect(state).toEqual({ expression, result });
    expect(display(state).main).toBe(main);
  });

  it('7 ÷ 0 shows that it cannot divide, and "=" keeps the expression', () => {
    const state = press(['7', '÷', '0']);
    expect(display(state)).toEqual({ upper: '7 ÷ 0', main: kDivideByZero, noResult: true });
    expect(pressKey(state, '=')).toBe(state);
    // Going on typing mends it.
    expect(display(press(['.', '5'], state)).main).toBe('14');
  });

  it('an unfinished expression is kept by "="', () => {
    for (const keys of [['5', '+'], ['-'], []] as CalcKey[][]) {
      const state = press(keys);
      expect(pressKey(state, '=')).toBe(state);
    }
  });

  it('after a result a digit starts anew, an operator goes on from it, backspace empties', () => {
    const done = press(['2', '0', '0', '+', '1', '0', '%', '=']);
    expect(display(done).upper).toBe('');
    expect(press(['5'], done)).toEqual({ expression: '5', result: false });
    expect(press(['.'], done)).toEqual({ expression: '0.', result: false });
    expect(press(['00'], done)).toEqual({ expression: '0', result: false });
    expect(press(['+', '5', '='], done)).toEqual({ expression: '225', result: true });
    expect(press(['back'], done)).toEqual(emptyCalc);
    // A negative result goes on as a leading minus.
    expect(press(['-', '5', '+', '2', '=', '×', '2', '='])).toEqual({ expression: '-6', result: true });
  });

  it('a number holds at most 12 digits, counted per number', () => {
    const twelve = press(digits('123456789012'));
    expect(press(['3'], twelve)).toBe(twelve);
    expect(press(['.', '5'], twelve).expression).toBe('123456789012.');
    const eleven = press(digits('12345678901'));
    expect(press(['00'], eleven)).toBe(eleven);
    expect(press(['+', ...digits('999999999999')], twelve).expression).toBe('123456789012+999999999999');
    expect(press(digits('1.23456789012'), emptyCalc).expression).toBe('1.23456789012');
    expect(press(['3'], press(digits('1.23456789012'))).expression).toBe('1.23456789012');
  });

  it('a huge result can still be calculated on (no exponent form)', () => {
    const big = press([...digits('999999999999'), '×', ...digits('999999999999'), '=']);
    expect(big.result).toBe(true);
    expect(big.expression).not.toMatch(/e/i);
    expect(evaluate(big.expression)).toEqual({ ok: true, value: 999999999999 * 999999999999 });
    expect(numberText(1e21)).toBe('1000000000000000000000');
  });
});

describe('evaluating an expression', () => {
  it.each<[string, ReturnType<typeof evaluate>]>([
    ['', { ok: false, reason: 'incomplete' }],
    ['5+', { ok: false, reason: 'incomplete' }],
    ['×5', { ok: false, reason: 'incomplete' }],
    ['5+×3', { ok: false, reason: 'incomplete' }],
    ['-', { ok: false, reason: 'incomplete' }],
    ['8÷0', { ok: false, reason: 'no-result' }],
    ['8÷0%', { ok: false, reason: 'no-result' }],
    ['10%', { ok: true, value: 0.1 }],
    ['10÷4', { ok: true, value: 2.5 }],
    ['10÷3', { ok: true, value: 3.33 }],
    ['-2.555', { ok: true, value: -2.56 }],
    ['12-2-3', { ok: true, value: 7 }],
    ['100÷10÷2', { ok: true, value: 5 }],
    ['0.1+0.2', { ok: true, value: 0.3 }],
  ])('%j', (expression, want) => {
    expect(evaluate(expression)).toEqual(want);
  });
});

describe('keyboard keys', () => {
  const plain = { ctrlKey: false, metaKey: false, altKey: false };
  it.each<[string, CalcKey | null]>([
    ['7', '7'],
    ['.', '.'],
    ['-', '-'],
    ['%', '%'],
    ['*', '×'],
    ['x', '×'],
    ['X', '×'],
    ['/', '÷'],
    ['Enter', '='],
    ['=', '='],
    ['Backspace', 'back'],
    ['Delete', 'C'],
    ['c', 'C'],
    ['Escape', null],
    ['a', null],
  ])('%s', (key, want) => {
    expect(keyFromKeyboard({ key, ...plain })).toBe(want);
  });

  it('keys with Ctrl, Meta or Alt are left alone', () => {
    expect(keyFromKeyboard({ key: 'c', ...plain, ctrlKey: true })).toBeNull();
    expect(keyFromKeyboard({ key: '5', ...plain, metaKey: true })).toBeNull();
    expect(keyFromKeyboard({ key: '5', ...plain, altKey: true })).toBeNull();
  });
});
