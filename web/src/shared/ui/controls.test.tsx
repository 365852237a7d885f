// @vitest-environment jsdom
import { getByRole } from '@testing-library/dom';
import { describe, expect, it } from 'vitest';
import { domRoot } from '../testing';
import { Field, Select, TextInput } from './controls';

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
