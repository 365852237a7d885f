// How the page's jsdom tests find and press controls: by role and accessible
// name, as a person or a screen reader finds them, never by class or markup.
import { getAllByRole, getByLabelText, getByRole, queryByLabelText, queryByRole, type ByRoleOptions } from '@testing-library/dom';
import { act } from 'react';
import { settle } from './testing';

type Name = string | RegExp;

/** The one button named `name` in `scope` (the whole document by default, dialogs included). */
export const button = (name: Name, scope: HTMLElement = document.body, options: ByRoleOptions = {}) =>
  getByRole<HTMLButtonElement>(scope, 'button', { name, ...options });

/**
 * Whether a control is off: disabled, or held with its reason (`aria-disabled`, which keeps it
 * in the Tab order); a screen reader says "unavailable" for both.
 */
export const isOff = (control: HTMLElement) => (control as HTMLButtonElement).disabled || control.getAttribute('aria-disabled') === 'true';

/** The button named `name` in `scope`, or null. */
export const maybeButton = (name: Name, scope: HTMLElement = document.body) => queryByRole<HTMLButtonElement>(scope, 'button', { name });

/** Every button named `name` in `scope`. */
export const buttons = (name: Name, scope: HTMLElement = document.body) => getAllByRole<HTMLButtonElement>(scope, 'button', { name });

/** The form control labelled `label` in `scope`. */
export const field = <T extends HTMLElement = HTMLInputElement>(label: Name, scope: HTMLElement = document.body) =>
  getByLabelText<T>(scope, label);

/** The open dialog named `name` in `scope`. */
export const dialogNamed = (name: Name, scope: HTMLElement = document.body) => getByRole(scope, 'dialog', { name });

/** Clicks an element and lets React apply what follows. */
export const click = (element: Element) => act(async () => (element as HTMLElement).click());

/** Clicks an element, then lets the answers it asked for arrive and React show them. */
export const clickAndSettle = async (element: Element) => {
  await click(element);
  await settle();
};

/** Clicks the button named `name` in `scope`. */
export const press = (name: Name, scope: HTMLElement = document.body) => click(button(name, scope));

/** The on/off switch named `name` in `scope`. */
export const switchNamed = (name: Name, scope: HTMLElement = document.body) => getByRole<HTMLButtonElement>(scope, 'switch', { name });

/** The form control labelled `label` in `scope`, or null. */
export const maybeField = <T extends HTMLElement = HTMLInputElement>(label: Name, scope: HTMLElement = document.body) =>
  queryByLabelText<T>(scope, label);

/** The tab named `name` in `scope`; a tab's count is its description, not part of its name. */
export const tab = (name: Name, scope: HTMLElement = document.body) => getByRole<HTMLButtonElement>(scope, 'tab', { name });

/** The tab named `name` in `scope`, or null. */
export const maybeTab = (name: Name, scope: HTMLElement = document.body) => queryByRole<HTMLButtonElement>(scope, 'tab', { name });

/** The choice (a radio) named `name` in `scope`. */
export const choice = (name: Name, scope: HTMLElement = document.body) => getByRole<HTMLButtonElement>(scope, 'radio', { name });

/** The region (a card or section named by its heading) named `name` in `scope`. */
export const region = (name: Name, scope: HTMLElement = document.body) => getByRole(scope, 'region', { name });
