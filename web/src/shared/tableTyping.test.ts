import { describe, expect, it } from 'vitest';
import { kTypedMax, resolveTable, typingStep } from './tableTyping';

/** The floor the set-up wizard makes. */
const wizardTables = Array.from({ length: 10 }, (_, i) => `T${i + 1}`);
const tables = (...names: string[]) => names.map((name, id) => ({ id, name }));
const key = (k: string, mods: { ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean } = {}) => ({
  key: k,
  ctrlKey: !!mods.ctrlKey,
  metaKey: !!mods.metaKey,
  altKey: !!mods.altKey,
});

/** Types the keys one after another and answers the picked table's name. */
function typeKeys(list: ReturnType<typeof tables>, keys: string[]): string | null {
  let typed = '';
  for (const k of keys) {
    const step = typingStep(typed, key(k), false);
    if (step.kind === 'set') typed = step.typed;
    if (step.kind === 'clear') typed = '';
    if (step.kind === 'pick') return resolveTable(list, typed)?.name ?? null;
  }
  return null;
}

describe('table-number typing', () => {
  it.each([
    ['exact name beats longer ones', ['1', '12', '120'], ['1', '2', 'Enter'], '12'],
    ['exact single digit', ['1', '12', '120'], ['1', 'Enter'], '1'],
    ['two prefixes match: none', ['130', '131'], ['1', '3', 'Enter'], null],
    ['one prefix match opens it', ['130', '25'], ['1', '3', 'Enter'], '130'],
    ['case does not matter', ['G-3', 'g-4'], ['g', '-', '3', 'Enter'], 'G-3'],
    ['backspace removes the last character', ['12', '13'], ['1', '4', 'Backspace', '3', 'Enter'], '13'],
    ['Escape clears what was typed', ['5', '15'], ['1', 'Escape', '5', 'Enter'], '5'],
    ['a number opens the table with that number after its letters', wizardTables, ['2', 'Enter'], 'T2'],
    ['the number must be whole: 1 is T1, not T10', wizardTables, ['1', 'Enter'], 'T1'],
    ['a table named by the number alone wins', [...wizardTables, '2'], ['2', 'Enter'], '2'],
    ['two tables with that number: none', ['T1', 'T2', 'A1', 'A2'], ['2', 'Enter'], null],
    ['12 is T12, not T1', ['T1', 'T12'], ['1', '2', 'Enter'], 'T12'],
    ['a hyphen after the letters', ['G-3', 'G-4'], ['3', 'Enter'], 'G-3'],
  ])('%s', (_, names, keys, want) => {
    expect(typeKeys(tables(...names), keys)).toBe(want);
  });

  it('is ignored with modifiers and in text fields; Enter/Escape/Backspace only matter once something is typed', () => {
    expect(typingStep('', key('1', { ctrlKey: true }), false).kind).toBe('ignore');
    expect(typingStep('', key('1', { altKey: true }), false).kind).toBe('ignore');
    expect(typingStep('', key('1', { metaKey: true }), false).kind).toBe('ignore');
    expect(typingStep('', key('1'), true).kind).toBe('ignore');
    expect(typingStep('', key('Enter'), false).kind).toBe('ignore');
    expect(typingStep('', key('Escape'), false).kind).toBe('ignore');
    expect(typingStep('', key('Backspace'), false).kind).toBe('ignore');
    expect(typingStep('1', key('Shift'), false).kind).toBe('ignore');
    expect(typingStep('1', key('/'), false).kind).toBe('ignore');
  });

  it('keeps at most twelve characters', () => {
    const full = 'x'.repeat(kTypedMax);
    expect(typingStep(full, key('y'), false)).toEqual({ kind: 'set', typed: full });
  });

  it('trims the typed text and table names', () => {
    expect(resolveTable(tables(' 7 ', '70'), ' 7')?.name).toBe(' 7 ');
    expect(resolveTable(tables('7'), '  ')).toBeNull();
  });
});
