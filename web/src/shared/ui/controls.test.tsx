// @vitest-environment jsdom
import { getByRole } from '@testing-library/dom';
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { domRoot } from '../testing';
import { button, click, field, isOff } from '../testQueries';
import { DialogButtons, Field, Select, TextInput } from './controls';
import { Dialog } from './Dialog';
import { focusableIn } from './dialogKeys';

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
    ['a problem holds the action, keeps it in the Tab order and describes it', false, 'Type an amount above 0.', true],
    ['without one the action is on and undescribed', false, null, false],
    ['the action may still be off for its own reason', true, null, true],
  ] as const)('%s', async (_, disabled, problem, off) => {
    await dom.render(
      <DialogButtons onCancel={() => {}} disabled={disabled} problem={problem} onClick={() => {}}>
        Save
      </DialogButtons>,
    );
    const save = button('Save');
    expect([isOff(save), save.disabled, save.getAttribute('aria-disabled')]).toEqual([off, disabled, problem === null ? null : 'true']);
    expect(document.querySelector('[role="alert"]')?.textContent ?? null).toBe(problem);
    expect(getByRole(document.body, 'button', { name: 'Save', description: problem ?? '' })).toBe(save);
  });

  it('a held action, pressed or by Enter in a field, does nothing but show its reason again', async () => {
    // jsdom draws nothing: every element counts as drawn here.
    const drawn = vi.spyOn(Element.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    const onSave = vi.fn();
    const show = (problem: string | null) =>
      dom.render(
        <Dialog title="Pay in" onClose={() => {}} footer={<DialogButtons onCancel={() => {}} problem={problem} onClick={onSave}>Save</DialogButtons>}>
          <TextInput aria-label="Amount" />
        </Dialog>,
      );
    const enter = () => act(async () => field('Amount').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    try {
      await show('Type an amount above 0.');
      const save = button('Save');
      expect(focusableIn(getByRole(document.body, 'dialog'))).toContain(save);
      const reasons: Element[] = [];
      const reason = () => getByRole(document.body, 'alert');
      reasons.push(reason());
      await click(save);
      reasons.push(reason());
      field('Amount').focus();
      await enter();
      reasons.push(reason());
      expect(onSave).not.toHaveBeenCalled();
      // Each press puts the sentence in the page anew, where a screen reader reads it out.
      expect(reasons.map((shown) => shown.textContent)).toEqual(Array(3).fill('Type an amount above 0.'));
      expect(new Set(reasons).size).toBe(3);
      expect(reasons.slice(0, 2).map((shown) => shown.isConnected)).toEqual([false, false]);

      await show(null);
      await click(button('Save'));
      field('Amount').focus();
      await enter();
      expect(onSave).toHaveBeenCalledTimes(2);
    } finally {
      drawn.mockRestore();
    }
  });
});
