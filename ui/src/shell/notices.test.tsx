// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastContainer } from './notices';
import { useAppStore } from './store';

vi.mock('./host', () => ({ invoke: vi.fn(), sqlLoad: vi.fn(), sqlExecute: vi.fn(), sqlSelect: vi.fn() }));

beforeEach(() => {
  vi.useFakeTimers();
  useAppStore.setState({ toasts: [] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('ToastContainer', () => {
  it('renders nothing without notices', () => {
    const { container } = render(<ToastContainer />);
    expect(container.innerHTML).toBe('');
  });

  it('stacks ten notices oldest first with their glyphs; a click removes only that one; the rest vanish at 3,500 ms', () => {
    render(<ToastContainer />);
    act(() => {
      for (let i = 1; i <= 10; i++) useAppStore.getState().addToast(i % 2 ? 'success' : 'warning', `Notice ${i}`);
    });
    const shown = () => [...document.querySelectorAll('.toast-message')].map((n) => n.textContent);
    expect(shown()).toEqual(Array.from({ length: 10 }, (_, i) => `Notice ${i + 1}`));
    expect([...document.querySelectorAll('.toast-glyph')].slice(0, 2).map((n) => n.textContent)).toEqual(['✓', '!']);

    fireEvent.click(screen.getByText('Notice 4'));
    expect(shown()).toHaveLength(9);
    expect(shown()).not.toContain('Notice 4');

    act(() => void vi.advanceTimersByTime(3_499));
    expect(shown()).toHaveLength(9);
    act(() => void vi.advanceTimersByTime(1));
    expect(document.querySelector('.toast-container')).toBeNull();
  });

  it('shows a message as text', () => {
    render(<ToastContainer />);
    act(() => useAppStore.getState().addToast('error', '<img src=x onerror=alert(1)>'));
    expect(screen.getByText('<img src=x onerror=alert(1)>')).toBeTruthy();
    expect(document.querySelector('img')).toBeNull();
  });
});
