#!/usr/bin/env python3
"""Writes the particle property lists of the sample data set beside this script (Python's
plistlib). The outputs are small and committed; run this again only to change them."""
import pathlib
import plistlib

HERE = pathlib.Path(__file__).parent

BASE = {
    "angle": 90.0, "angleVariance": 20.0, "blendFuncSource": 770, "blendFuncDestination": 771,
    "duration": -1.0, "emitterType": 0, "gravityx": 0.0, "gravityy": 0.0,
    "maxParticles": 40, "particleLifespan": 1.0, "particleLifespanVariance": 0.25,
    "sourcePositionVariancex": 4.0, "sourcePositionVariancey": 4.0, "speed": 40.0, "speedVariance": 10.0,
    "startParticleSize": 12.0, "startParticleSizeVariance": 4.0, "finishParticleSize": 2.0,
    "finishParticleSizeVariance": 0.0, "rotationStart": 0.0, "rotationStartVariance": 0.0,
    "rotationEnd": 0.0, "rotationEndVariance": 0.0, "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
    "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
    "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
    "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0, "startColorVarianceBlue": 0.0,
    "startColorVarianceAlpha": 0.0, "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0,
    "finishColorAlpha": 0.0, "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0,
    "finishColorVarianceBlue": 0.0, "finishColorVarianceAlpha": 0.0, "textureFileName": "spark.png",
}

EMITTERS = {
    "burst-flash": {"duration": 0.2, "maxParticles": 30, "speed": 160.0, "angleVariance": 180.0,
                    "startColorGreen": 0.8, "startColorBlue": 0.4},
    "burst-smoke": {"duration": 0.4, "maxParticles": 24, "speed": 60.0, "angleVariance": 180.0,
                    "particleLifespan": 1.6, "startColorRed": 0.4, "startColorGreen": 0.4, "startColorBlue": 0.4},
    "feather-puff": {"duration": 0.1, "maxParticles": 12, "gravityy": -60.0, "angleVariance": 180.0},
    "fireflies": {"maxParticles": 20, "speed": 8.0, "angleVariance": 180.0, "particleLifespan": 3.0,
                  "startColorBlue": 0.3},
    # The menus' highlights: twinkles added to what is behind them, born over the node they follow
    # (a mission's icon, a text) and drifting a little as they fade; the text's are warmer.
    "hilight-mission": {"maxParticles": 14, "speed": 10.0, "speedVariance": 6.0, "angleVariance": 180.0,
                        "particleLifespan": 1.2, "particleLifespanVariance": 0.4,
                        "sourcePositionVariancex": 18.0, "sourcePositionVariancey": 22.0,
                        "startParticleSize": 18.0, "startParticleSizeVariance": 8.0, "finishParticleSize": 4.0,
                        "rotationEnd": 90.0, "rotationEndVariance": 45.0, "startColorBlue": 0.8,
                        "blendFuncSource": 1, "blendFuncDestination": 1, "textureFileName": "hilight.png"},
    "hilight-text-2": {"maxParticles": 16, "speed": 14.0, "speedVariance": 6.0, "angleVariance": 180.0,
                       "particleLifespan": 1.0, "particleLifespanVariance": 0.3,
                       "sourcePositionVariancex": 26.0, "sourcePositionVariancey": 14.0,
                       "startParticleSize": 16.0, "startParticleSizeVariance": 6.0, "finishParticleSize": 4.0,
                       "rotationEnd": 90.0, "rotationEndVariance": 45.0, "startColorGreen": 0.9,
                       "startColorBlue": 0.55, "blendFuncSource": 1, "blendFuncDestination": 1,
                       "textureFileName": "hilight.png"},
    "pollen": {"maxParticles": 30, "speed": 6.0, "gravityy": -4.0, "particleLifespan": 5.0},
    # The items: the trail they emit by hand (no emission of its own), the pickup and the laser's hit.
    "item-trail": {"maxParticles": 60, "speed": 4.0, "angleVariance": 180.0, "particleLifespan": 0.8,
                   "startParticleSize": 8.0, "startColorBlue": 0.5},
    "item-pickup": {"duration": 0.15, "maxParticles": 24, "speed": 120.0, "angleVariance": 180.0,
                    "startColorBlue": 0.3},
    "lazer-hit": {"duration": 0.1, "maxParticles": 16, "speed": 90.0, "angleVariance": 180.0,
                  "startColorGreen": 0.3, "startColorBlue": 0.2},
    # The fan's air stream along its axis: soft white puffs that lighten what is behind them (added,
    # so that no puff darkens the sky at its edge); the fan tunes its count, life, sizes and speed by
    # its strength.
    "air-stream": {"maxParticles": 80, "speed": 110.0, "speedVariance": 25.0, "angleVariance": 5.0,
                   "particleLifespan": 0.8, "sourcePositionVariancex": 24.0, "sourcePositionVariancey": 0.0,
                   "startColorRed": 0.85, "startColorGreen": 0.95, "startColorAlpha": 0.6,
                   "blendFuncDestination": 1, "textureFileName": "air-wisp.png"},
    # The magnet's picture: two still particles of the same size and colour, each living a second and
    # born half a second apart, so that one always shows while the other is made again.
    "magnet": {"maxParticles": 2, "particleLifespan": 1.0, "particleLifespanVariance": 0.0, "speed": 0.0,
               "speedVariance": 0.0, "angleVariance": 0.0, "sourcePositionVariancex": 0.0,
               "sourcePositionVariancey": 0.0, "startParticleSize": 48.0, "startParticleSizeVariance": 0.0,
               "finishParticleSize": 48.0, "finishColorAlpha": 1.0, "blendFuncSource": 1,
               "textureFileName": "magnet.png"},
    "snowfall": {"maxParticles": 60, "speed": 10.0, "angle": 270.0, "gravityy": -10.0, "particleLifespan": 6.0,
                 "sourcePositionVariancex": 480.0},
}

for name, changes in EMITTERS.items():
    values = dict(BASE)
    values.update(changes)
    with open(HERE / f"{name}.plist", "wb") as out:
        plistlib.dump(values, out, sort_keys=True)
