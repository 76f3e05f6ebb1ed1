// Premultiplied sprites drawn while bloom is on: bright colours are lifted above 1.0 (the bloom's
// float framebuffer keeps them) so that they glow, while dark and mid tones stay as they are.
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main() {
    vec4 colour = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
    float peak = max(max(colour.r, colour.g), colour.b);
    float lift = 1.0 + 0.5 * smoothstep(0.75, 1.0, peak);
    gl_FragColor = vec4(colour.rgb * lift, colour.a);
}
