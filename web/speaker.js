// The PC speaker: the bell character's beep, a short square wave, through
// Web Audio. Browsers let a page sound only after the user has pressed a key
// or tapped it, so the audio context is made at the first of those; a beep
// before it is silent. Between beeps the context is suspended: a running one
// keeps the browser's audio threads rendering silence, a steady share of a
// core.
"use strict";

const PageSpeaker = (() => {
  const FREQUENCY_HZ = 800;
  const SECONDS = 0.15;
  const VOLUME = 0.1; // square waves are loud
  let audio = null;
  let sounding = 0; // beeps started and not yet ended

  function allow() {
    if (audio) return;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    audio = new AudioContext();
    if (sounding === 0) audio.suspend().catch(() => {});
  }

  function beep() {
    if (!audio) return;
    sounding += 1;
    audio
      .resume()
      .then(() => {
        const tone = audio.createOscillator();
        tone.type = "square";
        tone.frequency.value = FREQUENCY_HZ;
        const volume = audio.createGain();
        volume.gain.value = VOLUME;
        tone.connect(volume).connect(audio.destination);
        tone.onended = () => {
          sounding -= 1;
          if (sounding === 0) audio.suspend().catch(() => {});
        };
        tone.start();
        tone.stop(audio.currentTime + SECONDS);
      })
      .catch(() => {
        sounding -= 1;
      });
  }

  for (const kind of ["keydown", "pointerdown"]) addEventListener(kind, allow, { capture: true, passive: true });
  return { beep };
})();
