// Recolours a sprite: u_color's rgb replaces the texture's colour by the share u_color.a, keeping
// the texture's brightness; the vertex colour multiplies the result as usual.
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform vec4 u_color;

void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    float brightness = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
    vec3 tinted = u_color.rgb * brightness;
    gl_FragColor = v_fragmentColor * vec4(mix(texel.rgb, tinted, u_color.a), texel.a);
}
