// The window tests' watch on the page (loaded through TARVENIX_TEST_PROBE,
// with WATCH_TEXTS defined before this file): it writes on the console, which
// TARVENIX_CONSOLE puts in the window's log,
//   [Watch] shown <text>   once the page shows one of WATCH_TEXTS and nothing
//                          on it is moving (a screen's entrance has ended),
//   [Watch] gone <text>    once it no longer shows it,
//   [Watch] focus <name>   where the focus is: the element's label,
//                          placeholder, name, id, a button's or link's text or
//                          the tag ("none" on the page),
//   [Watch] printed <how>  once a print operation of the host has ended ("ok"
//                          when its pages were written, else "failed"),
//   [Watch] scrolled       once a scroll (a smooth one too) has come to rest.
// The scripts wait for these lines instead of pausing for a guessed time.
(() => {
  const wanted = typeof WATCH_TEXTS === 'undefined' ? [] : WATCH_TEXTS;
  const shown = new Set();
  let focus = '';
  let queued = false;
  let scrolled = false; // since the last look
  let quietLooks = -1; // looks without a scroll since the last one, while one is under way

  const nameOf = (element) => {
    if (!element || element === document.body || element === document.documentElement) return 'none';
    return (
      element.getAttribute('aria-label') ||
      element.getAttribute('placeholder') ||
      element.getAttribute('name') ||
      element.id ||
      (/^(A|BUTTON)$/.test(element.tagName) ? element.textContent.trim().slice(0, 60) : '') ||
      element.tagName.toLowerCase()
    );
  };
  // Endless animations (a spinner, the connected counter's pulse) never end
  // and are not an entrance; a part that says it is busy (aria-busy) is
  // still being filled in.
  const moving = () =>
    document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity) ||
    document.querySelector('[aria-busy="true"]') !== null;

  function look() {
    queued = false;
    const now = nameOf(document.activeElement);
    if (now !== focus) {
      focus = now;
      console.log(`[Watch] focus ${focus}`);
    }
    // A smooth scroll's frames can come late on a busy machine: it is at
    // rest after five looks (ten frames) without one.
    if (scrolled) {
      scrolled = false;
      quietLooks = 0;
    }
    if (quietLooks >= 0) {
      if (++quietLooks < 5) {
        queue();
        return;
      }
      quietLooks = -1;
      console.log('[Watch] scrolled');
    }
    if (moving()) {
      queue();
      return;
    }
    const text = document.body ? document.body.innerText : '';
    for (const item of wanted) {
      const there = text.includes(item);
      if (there && !shown.has(item)) {
        shown.add(item);
        console.log(`[Watch] shown ${item}`);
      } else if (!there && shown.has(item)) {
        shown.delete(item);
        console.log(`[Watch] gone ${item}`);
      }
    }
  }
  // Two frames later: what a change starts (a transition, an entrance) has begun by then.
  function queue() {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => requestAnimationFrame(look));
  }

  new MutationObserver(queue).observe(document.documentElement, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
  });
  document.addEventListener(
    'scroll',
    () => {
      scrolled = true;
      queue();
    },
    true,
  );
  document.addEventListener('focusin', queue, true);
  document.addEventListener('focusout', queue, true);
  window.addEventListener('animationend', queue, true);
  window.addEventListener('transitionend', queue, true);
  window.addEventListener('tarvenix:printed', (e) => console.log(`[Watch] printed ${e.detail?.ok ? 'ok' : 'failed'}`));
  queue();
})();
