// @vitest-environment jsdom
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { GuardContext, guardHolder, type LeaveGuard } from '../navigation';
import { domRoot, settle, stubCommands } from '../testing';
import { button } from '../testQueries';
import { LanguageSwitch } from './LanguageSwitch';

const dom = domRoot();
let language: string;
let steps: string[];

beforeEach(() => {
  language = 'en';
  steps = [];
  stubCommands((command, args) => {
    steps.push(command);
    if (command === 'save_settings') language = (args.settings as { language: string }).language;
    return command === 'get_settings' ? { language } : null;
  });
});

/** A screen's guard that notes when it is asked and answers `lets`. */
const screenGuard = (lets: boolean): LeaveGuard => async () => {
  steps.push('guard');
  return lets;
};

async function chooseMarathi(guard: LeaveGuard | null) {
  const guards = guardHolder();
  if (guard) {
    guards.register(guard);
    guards.showShell();
  }
  await dom.render(
    <GuardContext.Provider value={guards}>
      <LanguageSwitch />
    </GuardContext.Provider>,
  );
  await settle();
  steps = [];
  await act(async () => button('मराठी').click());
  await settle();
}

describe('language switch', () => {
  // A new language rebuilds the shell: the screen shown (a billing screen with
  // an unsaved cart, say) must be let go like any other way of leaving it.
  it.each([
    ['no screen holds work', null, ['save_settings', 'get_settings'], 'mr'],
    ['the screen lets go (its cart saved)', screenGuard(true), ['guard', 'save_settings', 'get_settings'], 'mr'],
    ['the screen holds on (its save failed)', screenGuard(false), ['guard'], 'en'],
  ] as const)('asks the screen first: %s', async (_, guard, want, after) => {
    await chooseMarathi(guard);
    expect(steps).toEqual(want);
    expect(language).toBe(after);
    expect(document.documentElement.lang).toBe(after);
  });
});
