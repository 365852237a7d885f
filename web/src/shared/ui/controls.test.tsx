// @vitest-environment jsdom
import { getByRole } from '@testing-library/dom';
import { describe, expect, it } from 'vitest';
import { domRoot } from '../testing';
import { button } from '../testQueries';
import { DialogButtons, Field, Select, TextInput } from './controls';

const dom = domRoot();

describe('field', () => {
  it.each([
    ['a text box with a hint', 'textbox', <TextInput key="c" />, '0 = menu price'],
    ['a choice with a hint', 'combobox', <Select key="c"><option>Main printer</option></Select>, '0 = menu price'],
    ['a text box without one', 'textbox', <TextInput key="c" />, undefined],
  ] as const)('names %s by its label alone and is described by the hint', async (_, role, control, hint) => {
    await dom.render(
      <Field label="Amount" hint={hint}>
        {control}
      </Field>,
    );
    const found = getByRole(document.body, role, { name: 'Amount' });
    expect(found).toBe(getByRole(document.body, role, { description: hint ?? '' }));
  });
});

describe('dialog buttons', () => {
  it.each([
    ['a problem turns the action off and describes it', false, 'Type an amount above 0.', true],
    ['without one the action is on and undescribed', false, null, false],
    ['the action may still be off for its own reason', true, null, true],
  ] as const)('%s', async (_, disabled, problem, off) => {
    await dom.render(
      <DialogButtons onCancel={() => {}} disabled={disabled} problem={problem} onClick={() => {}}>
        Save
      </DialogButtons>,
    );
    const save = button('Save');
    expect(save.disabled).toBe(off);
    expect(document.querySelector('[role="alert"]')?.textContent ?? null).toBe(problem);
    expect(getByRole(document.body, 'button', { name: 'Save', description: problem ?? '' })).toBe(save);
  });
});
