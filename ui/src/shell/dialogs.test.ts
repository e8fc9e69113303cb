// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showAlert, showConfirm, showDialog, showError } from './dialogs';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

const backdrops = () => document.querySelectorAll<HTMLElement>('.qz-dialog-backdrop');
const top = () => [...backdrops()].at(-1)!;
const button = (text: string) => [...top().querySelectorAll('button')].find((b) => b.textContent === text)!;
const key = (k: string, target: EventTarget = document.activeElement ?? document.body) => {
  const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
};

/** The answer of a dialog once its closing animation is over. */
async function answer(result: Promise<unknown>) {
  let value: unknown = 'open';
  void result.then((v) => (value = v));
  await vi.advanceTimersByTimeAsync(199);
  const beforeRemoval = value;
  await vi.advanceTimersByTimeAsync(1);
  return { beforeRemoval, value };
}

beforeEach(() => {
  vi.useFakeTimers();
});
// Dialogs only go away by an answer: close what a test left open.
afterEach(async () => {
  for (let i = 0; i < 10 && backdrops().length > 0; i++) {
    key('Escape', document);
    await vi.advanceTimersByTimeAsync(200);
  }
  document.body.innerHTML = '';
  vi.useRealTimers();
});

describe('dialog content', () => {
  it('title, message and buttons are shown as literal text', () => {
    void showDialog({ title: '<i>Bill</i>', message: '<b>Total</b> & "more"', confirmText: '<u>Go</u>', cancelText: "Don't", showCancel: true });
    const card = top();
    expect(card.querySelector('.qz-dialog-title')!.textContent).toBe('<i>Bill</i>');
    expect(card.querySelector('.qz-dialog-message')!.textContent).toBe('<b>Total</b> & "more"');
    expect([...card.querySelectorAll('button')].map((b) => b.textContent)).toEqual(["Don't", '<u>Go</u>']);
    expect(card.querySelector('b, i, u')).toBeNull();
  });

  it('keeps each line break of the message, LF and CR LF', () => {
    void showDialog({ message: 'Stock is low.\nReorder now?\r\n<ok>' });
    const message = top().querySelector('.qz-dialog-message')!;
    expect(message.querySelectorAll('br')).toHaveLength(2);
    expect([...message.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent)).toEqual([
      'Stock is low.',
      'Reorder now?',
      '<ok>',
    ]);
  });

  it.each([
    ['showAlert', () => showAlert('Saved'), 'Tarvenix Pro', ['OK'], 'qz-dialog-btn-primary', 'info'],
    ['showConfirm', () => showConfirm('Delete bill?'), 'Confirm', ['No', 'Yes'], 'qz-dialog-btn-danger', 'confirm'],
    ['showError', () => showError('Printer offline'), 'Error', ['OK'], 'qz-dialog-btn-primary', 'error'],
  ])('%s: title, buttons and kind', (_, open, title, buttons, confirmClass, kind) => {
    void open();
    expect(top().querySelector('.qz-dialog-title')!.textContent).toBe(title);
    expect([...top().querySelectorAll('button')].map((b) => b.textContent)).toEqual(buttons);
    expect(button(buttons.at(-1)!).classList).toContain(confirmClass);
    expect(top().querySelector(`.qz-dialog-icon-${kind}`)).not.toBeNull();
  });

  it('an unknown kind is drawn as information, never written into the markup', () => {
    void showDialog({ type: '" onclick="x' as never });
    expect(top().querySelector('.qz-dialog-icon')!.className).toBe('qz-dialog-icon qz-dialog-icon-info');
  });

  it('adds one style sheet with the page nonce, once', () => {
    const pageStyle = document.createElement('style');
    Object.defineProperty(pageStyle, 'nonce', { value: 'n0nce' });
    pageStyle.setAttribute('nonce', '');
    document.head.appendChild(pageStyle);
    document.getElementById('tarvenix-dialog-styles')?.remove();
    void showAlert('one');
    void showAlert('two');
    const sheets = document.querySelectorAll<HTMLStyleElement>('style#tarvenix-dialog-styles');
    expect(sheets).toHaveLength(1);
    expect(sheets[0].nonce).toBe('n0nce');
    expect(document.body.innerHTML).not.toContain('style=');
  });
});

describe('answers', () => {
  it.each([
    ['Enter', () => key('Enter'), true],
    ['Escape', () => key('Escape'), false],
    ['"Yes"', () => button('Yes').click(), true],
    ['"No"', () => button('No').click(), false],
    ['a click beside the card', () => top().click(), false],
  ])('%s answers %s, once the closing animation is over', async (_, act, result) => {
    const asked = showConfirm('Cancel this bill?');
    act();
    expect(top().classList).toContain('closing');
    expect(top().querySelector('.qz-dialog-card')!.classList).toContain('closing');
    expect(await answer(asked)).toEqual({ beforeRemoval: 'open', value: result });
    expect(backdrops()).toHaveLength(0);
  });

  it('a click on the card itself keeps the dialog open', async () => {
    const asked = showConfirm('Cancel this bill?');
    top().querySelector<HTMLElement>('.qz-dialog-message')!.click();
    expect((await answer(asked)).value).toBe('open');
  });

  it('focus moves to the confirm button 50 ms after opening; Enter on the focused "No" answers false', async () => {
    const asked = showConfirm('Cancel this bill?');
    await vi.advanceTimersByTimeAsync(50);
    expect(document.activeElement).toBe(button('Yes'));
    button('No').focus();
    key('Enter');
    expect((await answer(asked)).value).toBe(false);
  });

  it('holds the focus from the moment it opens, keeps Tab on its buttons and gives the focus back when answered', async () => {
    document.body.insertAdjacentHTML('beforeend', '<button id="restore">Restore</button><input id="after">');
    const opener = document.getElementById('restore')!;
    opener.focus();
    const asked = showConfirm('Restore this backup?');
    expect(top().querySelector('.qz-dialog-card')!.contains(document.activeElement)).toBe(true);
    await vi.advanceTimersByTimeAsync(50);
    for (const [shift, to] of [
      [false, 'No'],
      [false, 'Yes'],
      [true, 'No'],
      [true, 'Yes'],
    ] as const) {
      const tab = new KeyboardEvent('keydown', { key: 'Tab', shiftKey: shift, bubbles: true, cancelable: true });
      document.activeElement!.dispatchEvent(tab);
      expect(tab.defaultPrevented).toBe(true);
      expect(document.activeElement).toBe(button(to));
    }
    key('Escape');
    expect(document.activeElement).toBe(opener);
    expect((await answer(asked)).value).toBe(false);
  });

  it('after a dialog closed by mouse, Enter in a form acts normally again', async () => {
    document.body.insertAdjacentHTML('beforeend', '<form><input id="qty"></form>');
    const field = document.getElementById('qty')!;
    const asked = showAlert('Saved');
    button('OK').click();
    await answer(asked);
    expect(key('Enter', field).defaultPrevented).toBe(false);
  });

  it('while a dialog is open, the screen below does not see Enter', () => {
    document.body.insertAdjacentHTML('beforeend', '<input id="search">');
    const field = document.getElementById('search')!;
    const seen = vi.fn();
    field.addEventListener('keydown', seen);
    void showAlert('Saved');
    expect(key('Enter', field).defaultPrevented).toBe(true);
    expect(seen).not.toHaveBeenCalled();
  });

  it('with two dialogs open, a key answers only the one on top', async () => {
    const lower = showConfirm('Delete the customer?');
    const upper = showDialog({ type: 'warning', message: 'Customer has open credit' });
    expect(backdrops()).toHaveLength(2);
    key('Enter');
    expect((await answer(upper)).value).toBe(true);
    expect(backdrops()).toHaveLength(1);
    key('Escape');
    expect((await answer(lower)).value).toBe(false);
  });
});
